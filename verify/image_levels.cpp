#include "image_levels.h"

FrameBits tdi_levels_at(const ClockImage& image, std::int32_t first, std::int32_t count)
{
    // Four clocks a byte: gather whole lanes from the byte of `first`, then
    // shift off its phase.
    constexpr std::int32_t RAW_WORDS = FRAME_WORDS + 1;
    constexpr std::int32_t RAW_BYTES = RAW_WORDS * 2 * 8;
    const std::int32_t phase = ((first % CLOCKS_PER_BYTE) + CLOCKS_PER_BYTE) % CLOCKS_PER_BYTE;
    const std::int32_t start = (first - phase) / CLOCKS_PER_BYTE;
    std::array<std::uint8_t, RAW_BYTES> edge{};
    const std::uint8_t* bytes = &image.bytes[0] + start;
    if (start < 0 || start + RAW_BYTES > IMAGE_BYTES) {  // near an end: what lies outside reads 0
        for (std::int32_t j = 0; j < RAW_BYTES; ++j)
            if (start + j >= 0 && start + j < IMAGE_BYTES) edge[j] = image.bytes[start + j];
        bytes = edge.data();
    }
    std::array<std::uint64_t, RAW_WORDS> raw{};
    for (int w = 0; w < RAW_WORDS; ++w)
        raw[w] = gather_tdi(load_lane(bytes + 16 * w)) | gather_tdi(load_lane(bytes + 16 * w + 8)) << 32;
    FrameBits bits{};
    for (int w = 0; w < FRAME_WORDS; ++w) {
        bits[w] = phase == 0 ? raw[w] : raw[w] >> phase | raw[w + 1] << (64 - phase);
        const int kept = count - 64 * w;
        if (kept <= 0) bits[w] = 0;
        else if (kept < 64) bits[w] &= (std::uint64_t{1} << kept) - 1;
    }
    return bits;
}
