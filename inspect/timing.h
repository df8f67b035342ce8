// The playing-time lines of the report.
#pragma once

#include "export_options.h"
#include "out_buffer.h"
#include "recording.h"

// Report lines for a TCK rate: how long the recording takes, and how long
// the SVF and the XSVF export take to play, each by its own clock count.
// Nothing when no rate was given.
void put_tck_timing(OutBuffer& out, const DecodedRecording& recording, const ExportOptions& options);

// A test seam: `clocks` at `hz` as the lines above give it, in four
// significant digits of s, ms or us (131.1 ms, 2.621 ms, 1311 s).
void format_duration(char* text, std::size_t size, std::int64_t clocks, std::uint32_t hz);
