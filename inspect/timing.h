// The playing-time lines of the report.
#pragma once

#include "chain.h"
#include "out_buffer.h"
#include "recording.h"

// Report lines for a TCK rate: how long the recording takes, and how long
// the SVF and the XSVF export take to play, each by its own clock count.
// Nothing when no rate was given.
void put_tck_timing(OutBuffer& out, const DecodedRecording& recording, const ExportOptions& options);
