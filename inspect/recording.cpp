#include "recording.h"

#include "frame_layout.h"
#include "stream_sequencer.h"

namespace {

std::string clocks(const TapScan& scan)
{
    return "clocks " + std::to_string(scan.first) + "-" + std::to_string(scan.last);
}

std::string scan_kind(const TapScan& scan)
{
    return scan.instruction ? "an instruction scan" : "a data scan";
}

bool fail_with(std::string& error, const std::string& text)
{
    error = "ERROR: " + text;
    return false;
}

// The offsets at which two frames differ.
std::vector<int> differences(const std::string& a, const std::string& b)
{
    std::vector<int> offsets;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) offsets.push_back(static_cast<int>(k));
    return offsets;
}

} // namespace

bool decode_frame(const std::string& levels, FrameFields& fields, std::string& error)
{
    fields = {};
    for (const FrameGroup& group : FRAME_LAYOUT) {
        for (int m = 0; m < group.count; ++m) {
            const int offset = group.first + m * group.step;
            const bool level = levels[static_cast<std::size_t>(offset)] == '1';
            const std::uint64_t bit = level ? std::uint64_t{1} << (group.first_bit + m * group.bit_step) : 0;
            switch (group.cell) {
            case Cell::FixedHigh:
            case Cell::FixedLow:
                if (level != (group.cell == Cell::FixedHigh)) {
                    error = "offset " + std::to_string(offset) + " is " + (level ? "1" : "0") +
                            ", expected its fixed " + (level ? "0" : "1");
                    return false;
                }
                break;
            case Cell::BankSelect0: fields.bank_select_0 = level; break;
            case Cell::BankSelect1: fields.bank_select_1 = level; break;
            case Cell::Strobe: fields.strobe = level; break;
            case Cell::Address: fields.address |= static_cast<std::uint32_t>(bit); break;
            case Cell::Index: fields.index |= static_cast<std::uint32_t>(bit); break;
            case Cell::Data: fields.data |= bit; break;
            }
        }
    }
    return true;
}

bool check_recording(const ClockImage& image, Recording& recording, std::string& error)
{
    recording = {};
    TapWalk& walk = recording.walk;
    walk = walk_recording(image);
    if (walk.reset_clock < 0)
        return fail_with(error, "clock 0: the recording never brings the TAP controller to Test-Logic-Reset");

    const std::vector<TapScan>& scans = walk.scans;
    // Instruction, preamble frame, instruction, then setup and strobe frames
    // in pairs and the closing frame.
    const char* instructions[] = {TDI_FIRST_INSTRUCTION, TDI_SECOND_INSTRUCTION};
    for (std::size_t i = 0; i < scans.size(); ++i) {
        const TapScan& scan = scans[i];
        const bool instruction_expected = i == 0 || i == 2;
        if (scan.instruction != instruction_expected)
            return fail_with(error, clocks(scan) + ": scan " + std::to_string(i + 1) + " is " + scan_kind(scan) +
                                        ", expected " + (instruction_expected ? "an instruction scan" : "a data scan"));
        if (scan.instruction && scan.levels != instructions[i / 2])
            return fail_with(error, clocks(scan) + ": instruction " + scan.levels + ", expected " + instructions[i / 2]);
        if (!scan.instruction && scan.levels.size() != FRAME_LENGTH)
            return fail_with(error, clocks(scan) + ": the data scan shifts " + std::to_string(scan.levels.size()) +
                                        " levels, expected 286");
    }
    if (scans.size() < 6 || scans.size() % 2 != 0)
        return fail_with(error, "clock " + std::to_string(scans.empty() ? walk.reset_clock : scans.back().last) +
                                    ": " + std::to_string(scans.size()) +
                                    " scans in all, expected two instructions, the preamble frame, a setup and a "
                                    "strobe frame for every word and the closing frame");

    const int words = static_cast<int>(scans.size() - 4) / 2;
    std::vector<FrameFields> fields(scans.size());
    for (std::size_t i = 0; i < scans.size(); ++i) {
        if (scans[i].instruction) continue;
        std::string why;
        if (!decode_frame(scans[i].levels, fields[i], why)) return fail_with(error, clocks(scans[i]) + ": " + why);
    }

    const std::size_t preamble = 1;
    const std::size_t closing = scans.size() - 1;
    recording.frames.push_back({preamble, FrameRole::Preamble, 0, fields[preamble]});
    for (int w = 0; w < words; ++w) {
        const std::size_t setup = 3 + 2 * static_cast<std::size_t>(w);
        const std::size_t strobe = setup + 1;
        const FrameFields& s = fields[setup];
        if (!s.bank_select_0 || !s.bank_select_1 || !s.strobe)
            return fail_with(error, clocks(scans[setup]) + ": setup frame of word " + std::to_string(w) +
                                        " has a bank select or the strobe at 0, expected all three at 1");
        if (s.index != static_cast<std::uint32_t>(w & 0xFF))
            return fail_with(error, clocks(scans[setup]) + ": setup frame carries index " + std::to_string(s.index) +
                                        ", expected " + std::to_string(w));
        const std::vector<int> dropped = differences(scans[setup].levels, scans[strobe].levels);
        const bool pair = dropped.size() == 2 &&
                          (dropped[0] == BANK_SELECT_0_AT || dropped[0] == BANK_SELECT_1_AT) &&
                          dropped[1] == STROBE_AT;
        if (!pair)
            return fail_with(error, clocks(scans[strobe]) + ": strobe frame of word " + std::to_string(w) +
                                        " differs from its setup frame at " + std::to_string(dropped.size()) +
                                        " offsets, expected exactly the strobe and one bank select");
        const int bank = dropped[0] == BANK_SELECT_1_AT ? 1 : 0;
        recording.frames.push_back({setup, FrameRole::Setup, w, s});
        recording.frames.push_back({strobe, FrameRole::Strobe, w, fields[strobe]});
        recording.words.push_back({w, bank, s.address, static_cast<std::uint32_t>(s.data >> 32),
                                   static_cast<std::uint32_t>(s.data)});
    }
    if (scans[preamble].levels != scans[3].levels)
        return fail_with(error, clocks(scans[preamble]) + ": the preamble frame differs from the first setup frame");
    if (scans[closing].levels != scans[closing - 2].levels)
        return fail_with(error, clocks(scans[closing]) + ": the closing frame differs from the last setup frame");
    recording.frames.push_back({closing, FrameRole::Closing, words - 1, fields[closing]});

    if (walk.final_state != TapState::TestLogicReset || walk.held_from < 0)
        return fail_with(error, "clock 131071: the recording ends in " + std::string(tap_state_name(walk.final_state)) +
                                    ", expected to be held in Test-Logic-Reset");
    if (walk.resets.size() != 1)
        return fail_with(error, "clock " + std::to_string(walk.resets.front()) +
                                    ": Test-Logic-Reset entered before the closing frame");
    return true;
}
