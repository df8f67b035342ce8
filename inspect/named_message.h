// quorin-inspect's messages name the file they are about, as compilers name
// it: "NAME:LINE: ..." for a line of the file, "NAME: ..." for the file as a
// whole. The readers and checks give their verdicts without the name, which
// only the program knows.
#pragma once

#include "message.h"

// A verdict on the file as a whole (a check's "ERROR: why") as "ERROR:
// NAME: why". `name` goes in as given: quote it first (argument_quote.h).
void name_message(Message& out, const char* name, const char* verdict);

// A verdict "ERROR: why" on line `line` of the file (0: the file as a
// whole) as "ERROR: NAME:LINE: why".
void name_line_message(Message& out, const char* name, int line, const char* verdict);
