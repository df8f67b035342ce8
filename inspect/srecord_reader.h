// Reads a recording's S-records back into its clock image, checking every
// record: 4,096 S1 records of 8 bytes at 0000 to 7FF8 in order, upper-case
// hex, good checksums, then the S9 record; CR LF or LF line ends.
#pragma once

#include <string>

#include "clock_image.h"

// False with `error` ("ERROR: line N: ...") at the first fault.
bool read_srecord_image(const std::string& text, ClockImage& image, std::string& error);
