// A table of the most words the image holds, the same on every run, for the
// benchmarks.
#pragma once

#include "stream_layout.h"
#include "word_table.h"

inline WordTable sample_table(int words = MAX_WORDS)
{
    WordTable table{};
    mark_table_empty(table);
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < words; ++i) {
        state = state * 1664525u + 1013904223u;
        table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i & 1), 0x1000u + static_cast<std::uint32_t>(i),
                                              state >> 16, state * 2654435761u};
    }
    return table;
}
