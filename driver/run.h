// The run: `quorin ROOT_NAME BANK_ADDR` reads ROOT_NAME.stk and writes the
// recording to ROOT_NAME.s0. Every failure ends the process with status 1;
// run_quorin is the one place that prints a message and ends the process.
#pragma once

#include <cstdint>
#include <cstdio>

#include "clock_image.h"
#include "message.h"
#include "srecord_writer.h"
#include "word_table.h"

// Returns the exit status of a successful run, 0.
int run_quorin(int argc, char** argv);

// The stages between opening the files and writing the output: the words
// into `table` (marked empty), their count checked against what the image
// holds, the recording into `image` (all zero) and its records into `text`.
// False with quorin's message (no line end) in `error` at the first fault.
bool make_recording(std::FILE* input, const char* input_name, std::uint32_t bank_address, WordTable& table,
                    ClockImage& image, SRecordText& text, Message& error);
