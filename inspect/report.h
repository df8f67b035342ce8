// What quorin-inspect prints about a good recording, and how it compares the
// words a recording carries with those of a stacked file.
#pragma once

#include "message.h"
#include "out_buffer.h"
#include "recording.h"
#include "word_table.h"

// The report: the verdict, the records, the reset, every scan with what it
// carries, the word count by bank, the held reset.
void put_report(OutBuffer& out, const char* name, const DecodedRecording& recording);

// One line a word: INDEX BANK ADDRESS DATA.
void put_word_list(OutBuffer& out, const DecodedRecording& recording);

// True when the recording carries exactly the table's words, in order, with
// their banks and the address bits a frame holds; else false with the first
// difference ("ERROR: word N: ...").
bool compare_with_table(const DecodedRecording& recording, const WordTable& table, Message& message);
