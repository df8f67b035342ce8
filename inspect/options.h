// The values of the command-line options that shape the exports: the chain
// and the TCK rate, each refused with a message that names the value.
#pragma once

#include <cstdint>

#include "chain.h"
#include "message.h"

// A comma-separated list from TDI to TDO: `T` for the target and an
// instruction-register length (1 to 32 bits) for every other device, as in
// `8,T,5`. False, with a message naming the list and what is wrong with it,
// for a list with no T or two, an empty entry, something that is neither,
// a zero length, a length over 32 or more than 32 devices.
bool parse_chain(const char* text, Chain& chain, Message& why);

// TCK in hertz: decimal digits, optionally followed by k (thousands) or M
// (millions): `1000000`, `1M`, `500k`. False, with a message naming the
// value, for anything else, zero, or more than 2^32 - 1 Hz.
bool parse_tck(const char* text, std::uint32_t& hz, Message& why);
