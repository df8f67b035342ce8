#include "srecord_reader.h"

#include <cstdio>

#include "srecord_writer.h"

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string at_line(std::size_t line, const std::string& what)
{
    return "ERROR: line " + std::to_string(line) + ": " + what;
}

// The record's bytes after "S1": count, address, data and checksum.
bool record_bytes(const std::string& line, std::size_t number, std::uint8_t (&bytes)[12], std::string& error)
{
    for (std::size_t i = 0; i < 12; ++i) {
        const int high = hex_digit(line[2 + 2 * i]);
        const int low = hex_digit(line[3 + 2 * i]);
        if (high < 0 || low < 0) {
            error = at_line(number, "'" + line.substr(2 + 2 * i, 2) + "' is not two upper-case hex digits");
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

} // namespace

bool read_srecord_image(const std::string& text, ClockImage& image, std::string& error)
{
    constexpr std::size_t RECORDS = IMAGE_BYTES / RECORD_DATA_BYTES;
    constexpr std::size_t DATA_LINE = DATA_RECORD_CHARS - 2;  // without its line end
    std::size_t at = 0;
    for (std::size_t number = 1; number <= RECORDS + 1; ++number) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            error = at_line(number, number <= RECORDS ? "missing; expected 4096 S1 records and the S9 record"
                                                      : "missing the S9 record");
            return false;
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;

        if (number == RECORDS + 1) {
            if (line != END_RECORD) {
                error = at_line(number, "\"" + line + "\", expected the S9 record \"" + END_RECORD + "\"");
                return false;
            }
            break;
        }
        if (line.size() != DATA_LINE || line.compare(0, 2, "S1") != 0) {
            error = at_line(number, "\"" + line + "\" is not an S1 record of 8 bytes");
            return false;
        }
        std::uint8_t bytes[12];
        if (!record_bytes(line, number, bytes, error)) return false;
        const std::size_t offset = (number - 1) * RECORD_DATA_BYTES;
        const std::size_t address = std::size_t{bytes[1]} << 8 | bytes[2];
        char expected[64];
        if (bytes[0] != DATA_RECORD_COUNT) {
            std::snprintf(expected, sizeof expected, "byte count %02X, expected 0B", bytes[0]);
            error = at_line(number, expected);
            return false;
        }
        if (address != offset) {
            std::snprintf(expected, sizeof expected, "address %04zX, expected %04zX", address, offset);
            error = at_line(number, expected);
            return false;
        }
        unsigned sum = 0;
        for (int i = 0; i < 11; ++i) sum += bytes[i];
        const auto checksum = static_cast<std::uint8_t>(~sum);
        if (bytes[11] != checksum) {
            std::snprintf(expected, sizeof expected, "checksum %02X, expected %02X", bytes[11], checksum);
            error = at_line(number, expected);
            return false;
        }
        for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i) image.bytes[offset + i] = bytes[3 + i];
    }
    if (at != text.size()) {
        error = at_line(RECORDS + 2, "text after the S9 record");
        return false;
    }
    return true;
}
