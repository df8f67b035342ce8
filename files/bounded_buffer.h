// What a bounded read (bounded_read.h) comes to, on every system: the file
// is read into a buffer one byte longer than the bound, so that one byte
// past it tells a file that is too large.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "bounded_read.h"

// The bytes handed to the caller, or the buffer freed and the fault.
inline ReadResult finish_read(char* buffer, std::size_t got, std::size_t limit, bool failed, char*& bytes,
                              std::size_t& size)
{
    if (failed || got > limit) {
        std::free(buffer);
        return failed ? ReadResult::CantRead : ReadResult::TooLarge;
    }
    bytes = buffer;
    size = got;
    return ReadResult::Read;
}
