// quorin-inspect's command line, read without printing or exiting: what the
// run is to do, the names and values given, or a usage error with the one
// line that says what is wrong. Only main prints and sets the status.
#pragma once

#include <cstdint>

#include "export_options.h"
#include "fault.h"
#include "message.h"

enum class CommandKind { Run, Help, Version, UsageError };

struct CommandLine {
    const char* recording = nullptr;
    const char* stk = nullptr;
    const char* check_stk = nullptr;
    const char* bank = nullptr;
    const char* svf = nullptr;
    const char* xsvf = nullptr;
    const char* vcd = nullptr;
    const char* chain = nullptr;
    const char* tck = nullptr;
    bool words = false;
    bool json = false;
    std::uint32_t bank_address = 0;  // --bank as quorin reads BANK_ADDR
    ExportOptions exports = default_export_options();
};

// Options and names in any order; a long option by its name or any prefix
// of it that no other long option shares, as getopt_long takes them; a
// value follows its option as the next argument or after `=`
// (--svf=out.svf); "--" ends the options. Help and Version as soon as one
// is met; a usage error (an unknown option, an ambiguous prefix with the
// options it begins, a missing value, then a value that does not read, then
// no recording or two, --stk without --bank, --json with --words, standard
// input named twice) with `why` saying it, every piece of the command line
// in it quoted as argument_quote.h says.
CommandKind parse_command_line(int argc, const char* const* argv, CommandLine& line, Fault& why);
