// The run: `quorin ROOT_NAME BANK_ADDR` reads ROOT_NAME.stk and writes the
// recording to ROOT_NAME.s0. Every failure ends the process with status 1;
// run_quorin is the one place that prints a message and ends the process.
// A name in a message has its control bytes escaped (control_escape.h); an
// ordinary name is printed as it was given.
#pragma once

#include <cstdint>
#include <cstdio>

#include "clock_image.h"
#include "message.h"
#include "srecord_writer.h"
#include "word_table.h"

// Returns the exit status of a successful run, 0. `quorin --help` (or -h)
// prints the usage text on standard output and `quorin --version` the
// version, each with status 0; any other count of arguments prints the usage
// text on standard error, status 1.
int run_quorin(int argc, char** argv);

// What the command line asks for: only a single argument that is exactly
// --help, -h or --version is an option; two arguments are always a run.
enum class QuorinCommand { Run, Help, Version, Usage };
QuorinCommand quorin_command(int argc, const char* const* argv);

// The stages between opening the files and writing the output: the words
// into `table` (marked empty), their count checked against what the image
// holds, the recording into `image` (all zero) and its records into `text`.
// False with quorin's message (no line end) in `error` at the first fault.
bool make_recording(std::FILE* input, const char* input_name, std::uint32_t bank_address, WordTable& table,
                    ClockImage& image, SRecordText& text, Message& error);
