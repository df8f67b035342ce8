// The clock image as Motorola S-records: 4,096 S1 records of 8 bytes at
// addresses 0000 to 7FF8, then the S9 record; upper-case hex, CR LF on every
// line whatever the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "clock_image.h"

constexpr std::size_t RECORD_DATA_BYTES = 8;
constexpr std::uint8_t DATA_RECORD_COUNT = 2 + RECORD_DATA_BYTES + 1;  // address, data, checksum
constexpr std::size_t DATA_RECORD_CHARS = 28;  // S1 + count 2 + address 4 + data 16 + checksum 2 + CR LF
constexpr char END_RECORD[] = "S9030000FC";     // count 03, address 0000, checksum FC
constexpr std::size_t END_RECORD_CHARS = sizeof END_RECORD - 1 + 2;  // and CR LF
constexpr std::size_t SRECORD_FILE_BYTES =
    IMAGE_BYTES / RECORD_DATA_BYTES * DATA_RECORD_CHARS + END_RECORD_CHARS;
static_assert(SRECORD_FILE_BYTES == 114700, "S-record file size");

struct SRecordText {
    std::array<char, SRECORD_FILE_BYTES> chars;
};

void write_srecord_image(const ClockImage& image, SRecordText& text);

// One record at `out`; each returns the end of what it wrote. `offset` is a
// multiple of 8 below IMAGE_BYTES.
char* write_data_record(char* out, std::uint32_t offset, const ClockImage& image);
char* write_end_record(char* out);
