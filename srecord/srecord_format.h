// The S-record layout of a recording, written by quorin and read back by the
// inspector: S1 records of RECORD_DATA_BYTES image bytes at ascending
// addresses, then the S9 end record; upper-case hex, CR LF on every line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clock_image.h"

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

// Characters of a record before its line end: type, then two digits for the
// byte count and for each byte it counts.
constexpr std::size_t record_chars(std::uint8_t byte_count) { return TYPE_CHARS + 2 * (1 + byte_count); }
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

constexpr std::uint8_t END_RECORD_CHECKSUM = record_checksum(END_RECORD_BYTE_COUNT, END_RECORD_ADDRESS, nullptr, 0);
static_assert(END_RECORD_CHECKSUM == 0xFC, "S9030000FC");
