#include "scan_vector.h"

#include "bit_words.h"

void expect_level(ScanVector& scan, std::int32_t at, bool level)
{
    if (level) set_bit(scan.tdo, at);
    set_bit(scan.mask, at);
}

void expect_capture(ScanVector& scan, std::int32_t at, std::int32_t bits)
{
    expect_level(scan, at, true);
    if (bits > 1) expect_level(scan, at + 1, false);
}

void expect_check_levels(ScanVector& scan, std::int32_t from)
{
    for (std::int32_t k = 0; k < CHECK_BITS; ++k) expect_level(scan, from + k, (CHECK_PATTERN >> k & 1) != 0);
}

void append_levels(ScanVector& scan, const std::uint64_t* levels, std::int32_t count)
{
    // Whole words where the vector's end lies on a word boundary, else each
    // word split across two; bits beyond `count` are cleared.
    for (std::int32_t k = 0; k < count; k += 64) {
        std::uint64_t word = levels[k / 64];
        if (count - k < 64) word &= (std::uint64_t{1} << (count - k)) - 1;
        const std::int32_t at = scan.length + k;
        const auto index = static_cast<std::size_t>(at / 64);
        const int shift = at % 64;
        scan.tdi[index] |= word << shift;
        if (shift != 0) scan.tdi[index + 1] |= word >> (64 - shift);
    }
    scan.length += count;
}

ScanVector scan_slice(const ScanVector& scan, std::int32_t from, std::int32_t length)
{
    ScanVector slice{};
    slice.length = length;
    const auto words = [&](const std::array<std::uint64_t, SCAN_VECTOR_WORDS>& bits,
                           std::array<std::uint64_t, SCAN_VECTOR_WORDS>& into) {
        for (std::size_t w = 0; 64 * static_cast<std::int32_t>(w) < length; ++w) {
            const std::int32_t k = 64 * static_cast<std::int32_t>(w);
            const auto index = static_cast<std::size_t>((from + k) / 64);
            const int shift = (from + k) % 64;
            std::uint64_t word = bits[index] >> shift;
            if (shift != 0) word |= bits[index + 1] << (64 - shift);
            if (length - k < 64) word &= (std::uint64_t{1} << (length - k)) - 1;
            into[w] = word;
        }
    };
    words(scan.tdi, slice.tdi);
    words(scan.tdo, slice.tdo);
    words(scan.mask, slice.mask);
    return slice;
}
