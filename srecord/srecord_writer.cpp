#include "srecord_writer.h"

#include <cstring>

namespace {

// Every byte value as its two upper-case hex digits.
struct HexPairs {
    std::array<char, 512> digits;
};

constexpr HexPairs make_hex_pairs()
{
    constexpr char HEX[] = "0123456789ABCDEF";
    HexPairs pairs{};
    for (std::size_t n = 0; n < 256; ++n) {
        pairs.digits[2 * n] = HEX[n >> 4];
        pairs.digits[2 * n + 1] = HEX[n & 15];
    }
    return pairs;
}

constexpr HexPairs HEX_PAIRS = make_hex_pairs();

char* put_hex_byte(char* out, std::uint8_t byte)
{
    std::memcpy(out, &HEX_PAIRS.digits[2u * byte], 2);
    return out + 2;
}

} // namespace

// 'S' '1' <count:2> <address:4> <data:16> <checksum:2> CR LF; the checksum is
// the ones' complement of the sum of count, address and data bytes.
char* write_data_record(char* out, std::uint32_t offset, const ClockImage& image)
{
    const auto address_high = static_cast<std::uint8_t>(offset >> 8);
    const auto address_low = static_cast<std::uint8_t>(offset);
    unsigned sum = DATA_RECORD_COUNT + address_high + address_low;
    *out++ = 'S';
    *out++ = '1';
    out = put_hex_byte(out, DATA_RECORD_COUNT);
    out = put_hex_byte(out, address_high);
    out = put_hex_byte(out, address_low);
    for (std::size_t i = 0; i < RECORD_DATA_BYTES; ++i) {
        const std::uint8_t byte = image.bytes[offset + i];
        sum += byte;
        out = put_hex_byte(out, byte);
    }
    out = put_hex_byte(out, static_cast<std::uint8_t>(~sum));
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

char* write_end_record(char* out)
{
    std::memcpy(out, END_RECORD, sizeof END_RECORD - 1);
    out += sizeof END_RECORD - 1;
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

void write_srecord_image(const ClockImage& image, SRecordText& text)
{
    char* out = text.chars.data();
    for (std::uint32_t offset = 0; offset < IMAGE_BYTES; offset += RECORD_DATA_BYTES)
        out = write_data_record(out, offset, image);
    write_end_record(out);
}
