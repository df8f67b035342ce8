// The report as one JSON document, for scripts: what put_report and
// put_tck_timing say of a good recording, in keys that stay as they are
// (GUIDE.md lists them), and what each export asked for is.
#pragma once

#include "command_line.h"
#include "out_buffer.h"
#include "recording.h"
#include "srecord_reader.h"

// The document for `recording`, read from options.recording in `layout`
// (nullptr for quorin's), with the stacked file it was compared with, the
// TCK rate and the exports of `options`. Names are given whole, as JSON
// strings (json_writer.h), "-" for standard input or output.
void put_json_report(OutBuffer& out, const CommandLine& options, const DecodedRecording& recording,
                     const SRecordLayout* layout);
