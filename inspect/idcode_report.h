// The report's lines on the IDCODEs a checked export compares right after
// reset, one a device that --chain names.
#pragma once

#include "export_options.h"
#include "out_buffer.h"

// "IDCODE checked after reset: device 2 (the target) xBA00477" for each
// device whose entry names an IDCODE, "... device 3 none (BYPASS)" for one
// named without; nothing without the checks or without any named.
void put_idcode_checks(OutBuffer& out, const ExportOptions& options);
