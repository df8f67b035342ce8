#include "clock_image.h"

#include <algorithm>

namespace {

// A clock outside the image is never written.
void set_tms_inside(ClockImage& image, std::int32_t clock)
{
    if (in_image(clock)) set_tms(image, clock);
}

void set_tdi_inside(ClockImage& image, std::int32_t clock)
{
    if (in_image(clock)) set_tdi(image, clock);
}

} // namespace

void put_tms_pattern(const char* pattern, ClockImage& image, std::int32_t& position)
{
    for (; *pattern != '\0'; ++pattern, ++position)
        if (sets_level(*pattern)) set_tms_inside(image, position);
}

void put_tdi_pattern(const char* pattern, ClockImage& image, std::int32_t& position)
{
    for (; *pattern != '\0'; ++pattern, ++position)
        if (sets_level(*pattern)) set_tdi_inside(image, position);
    --position;
}

void fill_tms_to_end(ClockImage& image, std::int32_t& position)
{
    if (position >= CLOCK_COUNT) return;
    // Clock by clock up to a whole byte, then four clocks at a time.
    for (; position % CLOCKS_PER_BYTE != 0; ++position) set_tms_inside(image, position);
    for (std::int32_t k = std::max(clock_byte(position), 0); k < IMAGE_BYTES; ++k)
        image.bytes[k] |= TMS_NIBBLE;
    position = CLOCK_COUNT;
}
