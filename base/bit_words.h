// Levels packed one bit each into 64-bit words, level k in bit k % 64 of
// word k / 64: the one pair that reads and sets such a bit, for frames and
// scan vectors alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t N>
constexpr bool bit_at(const std::array<std::uint64_t, N>& words, std::int32_t k)
{
    return (words[static_cast<std::size_t>(k / 64)] >> (k % 64) & 1) != 0;
}

template <std::size_t N>
constexpr void set_bit(std::array<std::uint64_t, N>& words, std::int32_t k)
{
    words[static_cast<std::size_t>(k / 64)] |= std::uint64_t{1} << (k % 64);
}
