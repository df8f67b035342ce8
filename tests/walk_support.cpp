#include "walk_support.h"

#include <memory>

#include "srecord_reader.h"
#include "tap_walk.h"

bool read_records(const std::string& text, ClockImage& image, std::string& why)
{
    Fault fault{};
    const bool good = read_srecord_image(text.data(), text.size(), image, fault);
    Message message{};
    if (!good) fault_text(fault, nullptr, message);
    why = good ? "" : message.text;
    return good;
}

TestWalk walk_of(const ClockImage& image)
{
    auto walk = std::make_unique<TapWalk>();
    walk_recording(image, *walk);
    TestWalk result{walk->reset_clock, {}, walk->first_reset, walk->reset_count, walk->final_state, walk->held_from};
    for (int i = 0; i < walk->scan_total && i < WALK_SCANS_KEPT; ++i) {
        const WalkScan& scan = walk->scans[static_cast<std::size_t>(i)];
        std::string levels;
        for (int k = 0; k < scan.length && k < 64 * FRAME_WORDS; ++k) levels += frame_level(scan.levels, k) ? '1' : '0';
        result.scans.push_back({scan.instruction, scan.first, scan.last, levels});
    }
    return result;
}
