// The S-record layout of a recording, written by quorin and read back by the
// inspector: S1 records of RECORD_DATA_BYTES image bytes at ascending
// addresses, then the S9 end record; upper-case hex, CR LF on every line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "clock_image.h"
#include "hex_digits.h"

constexpr std::size_t RECORD_DATA_BYTES = 8;
constexpr std::size_t RECORD_ADDRESS_BYTES = 2;
constexpr std::size_t RECORD_CHECKSUM_BYTES = 1;
constexpr std::size_t DATA_RECORDS = IMAGE_BYTES / RECORD_DATA_BYTES;
static_assert(IMAGE_BYTES % RECORD_DATA_BYTES == 0, "whole records");

// The byte count field counts what follows it: address, data and checksum.
constexpr std::uint8_t DATA_RECORD_BYTE_COUNT = RECORD_ADDRESS_BYTES + RECORD_DATA_BYTES + RECORD_CHECKSUM_BYTES;
constexpr std::uint8_t END_RECORD_BYTE_COUNT = RECORD_ADDRESS_BYTES + RECORD_CHECKSUM_BYTES;
constexpr std::uint16_t END_RECORD_ADDRESS = 0x0000;

constexpr char DATA_RECORD_TYPE[] = "S1";
constexpr char END_RECORD_TYPE[] = "S9";
constexpr std::size_t TYPE_CHARS = sizeof DATA_RECORD_TYPE - 1;
constexpr char LINE_END[] = "\r\n";
constexpr std::size_t LINE_END_CHARS = sizeof LINE_END - 1;

// The pairs of hex digits after a record's type: the byte count and each
// byte it counts. Characters of a record before its line end: the type and
// two digits a pair.
constexpr std::size_t record_pairs(std::uint8_t byte_count) { return 1 + std::size_t{byte_count}; }
constexpr std::size_t record_chars(std::uint8_t byte_count) { return TYPE_CHARS + 2 * record_pairs(byte_count); }
constexpr std::size_t DATA_RECORD_PAIRS = record_pairs(DATA_RECORD_BYTE_COUNT);
constexpr std::size_t DATA_RECORD_CHARS = record_chars(DATA_RECORD_BYTE_COUNT);
constexpr std::size_t END_RECORD_CHARS = record_chars(END_RECORD_BYTE_COUNT);
constexpr std::size_t SRECORD_FILE_BYTES =
    DATA_RECORDS * (DATA_RECORD_CHARS + LINE_END_CHARS) + END_RECORD_CHARS + LINE_END_CHARS;
static_assert(SRECORD_FILE_BYTES == 114700, "S-record file size");

// The checksum: the low 8 bits of the ones' complement of the sum of the
// byte count, the address bytes and the data bytes.
constexpr std::uint8_t checksum_of_sum(unsigned sum) { return static_cast<std::uint8_t>(~sum); }

constexpr unsigned record_head_sum(std::uint8_t byte_count, std::uint16_t address)
{
    return byte_count + (address >> 8) + (address & 0xFFu);
}

constexpr std::uint8_t record_checksum(std::uint8_t byte_count, std::uint16_t address, const std::uint8_t* data,
                                       std::size_t data_bytes)
{
    unsigned sum = record_head_sum(byte_count, address);
    for (std::size_t i = 0; i < data_bytes; ++i) sum += data[i];
    return checksum_of_sum(sum);
}

// The checksum of a record whose pairs are `bytes`, from the byte count to
// the last data byte: what its last pair must be.
constexpr std::uint8_t checksum_of_pairs(const std::uint8_t* bytes, std::size_t pairs)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < pairs; ++i) sum += bytes[i];
    return checksum_of_sum(sum);
}

// A pair as a record's text gives it: two upper-case hex digits, the high
// one first. Its digits' values are ORed into `seen`; without a branch, as
// the reader of quorin's layout decodes every pair of a file before it looks
// at any. A digit's value is 0 to 15, any other character's -1, so `seen`
// holds a bit above the low four once any pair was not two digits, whose
// byte is then garbage.
constexpr std::uint8_t record_byte(const char* pair, int& seen)
{
    const int high = UPPER_DIGIT_VALUES[static_cast<unsigned char>(pair[0])];
    const int low = UPPER_DIGIT_VALUES[static_cast<unsigned char>(pair[1])];
    seen |= high | low;
    return static_cast<std::uint8_t>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low));
}
constexpr bool only_digits_seen(int seen) { return (seen & ~0xF) == 0; }

constexpr bool is_record_byte(const char* pair)
{
    int seen = 0;
    record_byte(pair, seen);
    return only_digits_seen(seen);
}
static_assert(is_record_byte("7F") && !is_record_byte("7f") && !is_record_byte("G0") && !is_record_byte("0G"),
              "upper-case pairs");

constexpr std::uint8_t END_RECORD_CHECKSUM = record_checksum(END_RECORD_BYTE_COUNT, END_RECORD_ADDRESS, nullptr, 0);
static_assert(END_RECORD_CHECKSUM == 0xFC, "S9030000FC");
constexpr std::uint8_t END_RECORD_PAIRS[] = {END_RECORD_BYTE_COUNT, END_RECORD_ADDRESS >> 8, END_RECORD_ADDRESS & 0xFF};
static_assert(checksum_of_pairs(END_RECORD_PAIRS, 3) == END_RECORD_CHECKSUM, "a record's checksum, either way summed");

// The layout's numbers as the readers' messages and the report name them.
constexpr char DATA_RECORDS_TEXT[] = "4096 S1 records";
constexpr char RECORD_SIZE_TEXT[] = "of 8 bytes";
constexpr char DATA_ADDRESSES_TEXT[] = "0000-7FF8";   // the first data record's address to the last's
constexpr char IMAGE_ADDRESSES_TEXT[] = "0000-7FFF";  // the image's first byte to its last

// Each text checked against the numbers it names, written out by the
// layout's own constants.
namespace srecord_detail {

struct LayoutText {
    std::array<char, 32> chars{};
    std::size_t length = 0;
    constexpr LayoutText& text(const char* piece)
    {
        while (*piece != '\0') chars[length++] = *piece++;
        return *this;
    }
    constexpr LayoutText& decimal(std::size_t value)
    {
        std::size_t power = 1;
        while (power * 10 <= value) power *= 10;
        for (; power > 0; power /= 10) chars[length++] = static_cast<char>('0' + value / power % 10);
        return *this;
    }
    constexpr LayoutText& hex4(std::size_t value)
    {
        for (int shift = 12; shift >= 0; shift -= 4) chars[length++] = HEX_DIGITS[value >> shift & 15];
        return *this;
    }
    constexpr bool is(const char* expected) const
    {
        for (std::size_t i = 0; i < length; ++i)
            if (expected[i] != chars[i]) return false;
        return expected[length] == '\0';
    }
};

} // namespace srecord_detail

static_assert(srecord_detail::LayoutText{}.decimal(DATA_RECORDS).text(" ").text(DATA_RECORD_TYPE).text(" records")
                  .is(DATA_RECORDS_TEXT) &&
                  srecord_detail::LayoutText{}.text("of ").decimal(RECORD_DATA_BYTES).text(" bytes")
                      .is(RECORD_SIZE_TEXT) &&
                  srecord_detail::LayoutText{}.hex4(0).text("-").hex4(IMAGE_BYTES - RECORD_DATA_BYTES)
                      .is(DATA_ADDRESSES_TEXT) &&
                  srecord_detail::LayoutText{}.hex4(0).text("-").hex4(IMAGE_BYTES - 1).is(IMAGE_ADDRESSES_TEXT),
              "the layout's texts name its numbers");
