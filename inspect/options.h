// The values of the command-line options: the chain and the TCK rate, each
// refused with a message that names the value (quoted, escaped and cut short
// as argument_quote.h says), and the note on a BANK_ADDR that is not plain
// hex.
#pragma once

#include <cstdint>

#include "chain.h"
#include "fault.h"
#include "message.h"

// A comma-separated list from TDI to TDO: `T` for the target and an
// instruction-register length (1 to 32 bits) for every other device, as in
// `8,T,5`; any entry may add what its device holds after reset: `@` and
// its IDCODE in 8 hex digits, x for a digit that does not matter
// (`T@xBA00477`), or `@-` for a device without one. False, with a message
// naming the list and what is wrong with it, for a list with no T or two,
// an empty entry, something that is neither, a zero length, a length over
// 32, more than 32 devices, or an IDCODE that is not 8 digits or x, or
// whose lowest bit is 0.
bool parse_chain(const char* text, Chain& chain, Fault& why);

// TCK in hertz: decimal digits, optionally followed by k (thousands) or M
// (millions): `1000000`, `1M`, `500k`. False, with a message naming the
// value, for anything else, zero, or more than 2^32 - 1 Hz.
bool parse_tck(const char* text, std::uint32_t& hz, Fault& why);

// True for BANK_ADDR text that reads as it plainly says: hex digits, after
// an optional 0x or 0X, whose value fits 32 bits and lies within the
// characters quorin reads.
bool is_plain_hex(const char* text);

// quorin reads any text as BANK_ADDR (a character that is not a hex digit
// counts as 0, so 2000h reads as 0x20000). For text that is not plain hex,
// true with one line naming the value read ("--bank 2000h is read as ...",
// a finding of --check-stk); false for plain hex.
bool bank_misread(const char* text, Message& misread);

// The same line as a note ("note: --bank ..."), for a run that goes on.
bool bank_note(const char* text, Message& note);
