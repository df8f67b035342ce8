// The program words of a run, in file order, each with its bank and address.
#pragma once

#include <array>
#include <cstdint>

constexpr int WORD_TABLE_SIZE = 256;
constexpr std::uint8_t BANK_EMPTY = 0xFF;  // bank_flag of an entry that holds no word

struct WordEntry {
    std::uint8_t bank_flag;   // 0: below BANK_ADDR, 1: at or above it, BANK_EMPTY
    std::uint32_t address;    // in words
    std::uint32_t high_part;  // word bits 47..32
    std::uint32_t low_part;   // word bits 31..0
};

using WordTable = std::array<WordEntry, WORD_TABLE_SIZE>;

// Before reading: every entry empty; the other fields are left as they are.
inline void mark_table_empty(WordTable& table)
{
    for (WordEntry& entry : table) entry.bank_flag = BANK_EMPTY;
}

// The number of words: entries before the first empty one. Later entries are
// never looked at.
inline int count_words(const WordTable& table)
{
    int index = 0;
    while (index < WORD_TABLE_SIZE && table[index].bank_flag != BANK_EMPTY) ++index;
    return index;
}
