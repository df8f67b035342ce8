// The run: `quorin ROOT_NAME BANK_ADDR` reads ROOT_NAME.stk and writes the
// recording to ROOT_NAME.s0. The run prints nothing and never ends the
// process: it says what it came to, the exit status and the one text to
// print, and quorin's main prints it (an error after ERROR_PREFIX, fault.h)
// and exits. A name in a message has its control bytes escaped
// (control_escape.h) by main; an ordinary name is printed as it was given.
#pragma once

#include <cstdint>
#include <cstdio>

#include "clock_image.h"
#include "fault.h"
#include "srecord_writer.h"
#include "word_table.h"

// quorin's message when memory runs out, whatever it was for.
constexpr char QUORIN_NO_MEMORY[] = "can't allocate memory for bytes array";

// What a run comes to: the exit status, and the text to print on `stream`,
// none when it is nullptr. An error is one line, which main prints: after
// ERROR_PREFIX the text, then each file it names (shown as control_escape.h
// shows a name) followed by what comes after it. Held where main keeps it:
// the text may point into `fault`.
struct QuorinEnd {
    int status = 0;                 // 0 done, 1 failed
    std::FILE* stream = nullptr;    // stdout or stderr
    bool error = false;
    const char* text = nullptr;
    const char* names[2] = {};      // as given; nullptr for none
    const char* after[2] = {};      // nullptr for nothing
    Fault fault{};                  // a stage's fault, when one failed
};

// Status 0 with nothing to print for a recording made. `quorin --help` (or
// -h) gives the usage text for standard output and `quorin --version` the
// version, each with status 0; any other count of arguments gives the usage
// text for standard error, status 1; and every failure its message for
// standard error, status 1.
void run_quorin(int argc, char** argv, QuorinEnd& end);

// What the command line asks for: only a single argument that is exactly
// --help, -h or --version is an option; two arguments are always a run.
enum class QuorinCommand { Run, Help, Version, Usage };
QuorinCommand quorin_command(int argc, const char* const* argv);

// The stages between opening the files and writing the output: the words
// into `table` (marked empty), their count checked against what the image
// holds, the recording into `image` (all zero) and its records into `text`.
// False at the first fault, in `error` with quorin's words for it and no
// file name (a read error is of kind CantRead).
bool make_recording(std::FILE* input, std::uint32_t bank_address, WordTable& table, ClockImage& image,
                    SRecordText& text, Fault& error);
