#include "test_support.h"

#include <gtest/gtest.h>

#include "stacked_reader.h"

WordTable read_words(std::string bytes, std::uint32_t bank_address)
{
    WordTable table;
    mark_table_empty(table);
    std::FILE* input = memory_stream(bytes);
    Fault error;
    read_stacked_file(input, bank_address, table, error);
    std::fclose(input);
    return table;
}

WordTable table_of(const std::vector<WordEntry>& words)
{
    WordTable table{};
    mark_table_empty(table);
    for (std::size_t i = 0; i < words.size(); ++i) table[i] = words[i];
    return table;
}

std::vector<WordEntry> sample_words(int count)
{
    std::vector<WordEntry> words;
    std::uint32_t state = 0x2545F491u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < count; ++i) {
        const std::uint32_t address = next();
        words.push_back({static_cast<std::uint8_t>(address & 1), address, next(), next()});
    }
    return words;
}

std::string expected_frame(const WordEntry& entry, int index, bool strobe)
{
    auto level = [](std::uint64_t value, int bit) { return (value >> bit & 1) ? '1' : '0'; };
    const std::uint64_t word = std::uint64_t{entry.high_part & 0xFFFF} << 32 | entry.low_part;
    std::string frame(286, '1');
    for (int k = 6; k <= 29; ++k) frame[k] = level(entry.address, 29 - k);
    for (int k : {38, 44, 53, 58, 279}) frame[k] = '0';
    for (int k = 160; k <= 174; k += 2) frame[k] = level(static_cast<std::uint32_t>(index), (174 - k) / 2);
    for (int k = 177; k <= 271; k += 2) frame[k] = level(word, (k - 177) / 2);
    if (strobe) {
        frame[275] = '0';
        frame[entry.bank_flag != 0 ? 4 : 3] = '0';
    }
    return frame;
}

std::string tdi_levels(const ClockImage& image, std::int32_t first, std::int32_t count)
{
    std::string levels;
    for (std::int32_t c = first; c < first + count; ++c) levels += tdi_at(image, c) ? '1' : '0';
    return levels;
}

RunResult run_quorin_binary(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{QUORIN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(dir, argv);
}

void expect_opening_bytes(const ClockImage& image)
{
    const std::pair<std::size_t, std::vector<std::uint8_t>> places[] = {
        {0, {0xF0, 0xF0, 0x60, 0x00, 0xB1, 0x0C}},
        {74, {0x0F, 0x0D, 0x8F, 0xD0, 0x00, 0x63, 0x18}},
        {150, {0x0B, 0x0F, 0xB1, 0x0C}},
        {222, {0x0D, 0x0D, 0x8F, 0x50, 0x0E}},
    };
    for (const auto& [first, bytes] : places)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(image.bytes[first + i], bytes[i]) << "byte " << first + i;
}

// Under AddressSanitizer an allocation larger than it supports ends the
// process; here, as without it, it fails and the code under test says so.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#endif
