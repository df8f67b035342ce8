// What quorin-inspect prints about a good recording, and how it compares the
// words a recording carries with those of a stacked file.
#pragma once

#include "message.h"
#include "out_buffer.h"
#include "recording.h"
#include "srecord_reader.h"
#include "stacked_check.h"
#include "word_table.h"

// The report: the verdict, the records, the reset, every scan with what it
// carries, the word count by bank, the held reset. A file in another layout
// than quorin's (`layout`, nullptr for quorin's) has its records described
// as they are, and one more line saying how they differ from quorin's.
void put_report(OutBuffer& out, const char* name, const DecodedRecording& recording,
                const SRecordLayout* layout = nullptr);

// One line a word: INDEX BANK ADDRESS DATA.
void put_word_list(OutBuffer& out, const DecodedRecording& recording);

// True when the recording carries exactly the table's words, in order, with
// their banks and the address bits a frame holds; else false with the first
// difference, at its word ("bank expected 1, found 0") or, for the count,
// the recording as a whole.
bool compare_with_table(const DecodedRecording& recording, const WordTable& table, Fault& fault);

// The findings of a stacked file's check, one line each: "NAME:LINE: ...",
// or "NAME: ..." for the file as a whole.
void put_stacked_findings(OutBuffer& out, const char* name, const StackedNotes& findings);

// The one line of a check that found nothing: the words, and with
// `banks` how many fall in each bank.
void put_stacked_clean(OutBuffer& out, const char* name, const StackedCheck& check, bool banks);
