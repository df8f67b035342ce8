// The clock image as the records of srecord_format.h, formatted in memory.
#pragma once

#include <array>
#include <cstdint>

#include "clock_image.h"
#include "srecord_format.h"

struct SRecordText {
    std::array<char, SRECORD_FILE_BYTES> chars;
};

void write_srecord_image(const ClockImage& image, SRecordText& text);

// One record at `out`; each returns the end of what it wrote. `offset` is a
// multiple of RECORD_DATA_BYTES below IMAGE_BYTES.
char* write_data_record(char* out, std::uint32_t offset, const ClockImage& image);
char* write_end_record(char* out);
