// Reads a recording's S-records back into its clock image, checking every
// record against srecord_format.h: the data records in order, upper-case
// hex, good checksums, then the end record and nothing after it; CR LF or
// LF line ends.
#pragma once

#include <cstddef>

#include "clock_image.h"
#include "message.h"

// False with "ERROR: line N: ..." in `error` at the first fault. A bad line
// is quoted by a short prefix at most, every byte outside printable ASCII
// escaped.
bool read_srecord_image(const char* text, std::size_t size, ClockImage& image, Message& error);
