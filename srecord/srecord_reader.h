// Reads a recording's S-records back into its clock image. Two readers: one
// for quorin's own layout (srecord_format.h: the data records in order,
// upper-case hex, good checksums, then the end record and nothing after it;
// CR LF or LF line ends), and one for any well-formed file of S-records
// that gives each of the image's bytes exactly once, as other tools re-write
// a recording.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "clock_image.h"
#include "srecord_fault.h"

// False with the first fault in `error` (srecord_fault.h). A bad line is
// quoted by a short prefix at most, every byte outside printable ASCII
// escaped.
bool read_srecord_image(const char* text, std::size_t size, ClockImage& image, Fault& error);

// What a file of S-records holds besides the image, to say how it differs
// from quorin's layout.
struct SRecordLayout {
    bool quorin_layout;     // quorin's own layout; nothing below is filled then
    int headers;            // S0 records
    int counts;             // S5 and S6 records
    std::array<int, 3> data_records;        // S1, S2, S3
    std::array<int, 3> fewest, most;        // data bytes of a record of each type
    bool in_address_order;  // every data record begins where the one before it ended
    char end_type;          // '7', '8' or '9'
    std::uint32_t start_address;  // of the end record
};

// quorin's layout first, at its speed; a file that is not in it is read again
// as any S-records: S0 headers, S1, S2 and S3 data records of any length in
// any order, S5 and S6 counts that match, one S7, S8 or S9 record last;
// upper-case hex, good checksums; every image byte given once and none
// outside the image. False at the first fault: a file that begins as quorin
// writes it keeps quorin's reader's message, unless the other reader reads
// past that line and finds a fault in a record of its own.
bool read_any_srecord_image(const char* text, std::size_t size, ClockImage& image, SRecordLayout& layout,
                            Fault& error);
