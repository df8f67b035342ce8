/*
 * Steps a chain of TAP controllers one clock edge at a time and keeps a log of what each one
 * loads. Each edge first moves one level through the registers being shifted, then advances the
 * controllers on the shared TMS level, and entering a state does that state's work: reset picks an
 * instruction, Capture fills the shift register, Update logs it. The instruction set by reset or
 * Update-IR decides which data register the next Capture-DR presents. The last functions boil the
 * logs down to verdicts.
 */
#include "tap_chain.h"

namespace {

constexpr std::uint32_t TARGET_IDCODE = 0x1B0E513Fu;
constexpr std::uint32_t TARGET_IDCODE_INSTRUCTION = 0xE;
constexpr std::uint32_t OTHER_IDCODE_INSTRUCTION = 0x2;  // any of the others with two bits or more
constexpr int IDCODE_BITS = 32;
// The two instructions that select the boundary-scan register, 0001 and
// 0011 as shifted (first level first): bit 0 of an instruction is its
// first shifted level.
constexpr std::uint32_t BOUNDARY_INSTRUCTIONS[] = {0x8, 0xC};

std::string bits_of(std::uint32_t value, int length)
{
    std::string bits;
    for (int i = 0; i < length; ++i) bits += (value >> i & 1) ? '1' : '0';
    return bits;
}

std::uint32_t value_of(const std::string& bits)
{
    // Undoes bits_of: the first level becomes bit 0, so "0001" gives 0x8. Levels past the 32nd are
    // ignored, as shifting a 32-bit value that far is undefined.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bits.size() && i < 32; ++i)
        if (bits[i] == '1') value |= std::uint32_t{1} << i;
    return value;
}

std::uint32_t bypass_of(const TapModelDevice& device)
{
    // Length 32 has its own case because a 32-bit value can't be shifted by 32; length 4 gives
    // 0x10 - 1 = 0xF.
    return device.kind.ir_length == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << device.kind.ir_length) - 1;
}

std::uint32_t idcode_instruction(const TapModelDevice& device)
{
    return device.kind.target ? TARGET_IDCODE_INSTRUCTION : OTHER_IDCODE_INSTRUCTION;
}

// The data register the instruction selects; BYPASS for any instruction a
// device does not know.
const char* selected_register(const TapModelDevice& device)
{
    if (tap_device_has_idcode(device.kind) && device.instruction == idcode_instruction(device)) return "IDCODE";
    if (device.kind.target)
        for (const std::uint32_t boundary : BOUNDARY_INSTRUCTIONS)
            if (device.instruction == boundary) return "BOUNDARY";
    return "BYPASS";
}

std::string captured_data(const TapModelDevice& device)
{
    const std::string name = selected_register(device);
    if (name == "IDCODE") return bits_of(device.idcode, IDCODE_BITS);
    if (name == "BOUNDARY") return std::string(static_cast<std::size_t>(device.kind.boundary_length), '0');
    return "0";
}

void enter_state(TapModelDevice& device, std::size_t index, TapChain& chain)
{
    switch (device.state) {
    case TapState::TestLogicReset:
        device.instruction = tap_device_has_idcode(device.kind) ? idcode_instruction(device) : bypass_of(device);
        break;
    // For four bits this is "1000", so the 1 leaves first.
    case TapState::CaptureIR: device.shift = bits_of(0x1, device.kind.ir_length); break;  // ...01
    case TapState::CaptureDR: device.shift = captured_data(device); break;
    case TapState::UpdateIR:
        // The edge is already counted when the state is entered, so the logged number includes the
        // one that led to Update.
        chain.loads[index].push_back({true, "IR", device.shift, chain.edges});
        device.instruction = value_of(device.shift);
        break;
    case TapState::UpdateDR:
        chain.loads[index].push_back({false, selected_register(device), device.shift, chain.edges});
        break;
    default: break;
    }
}

} // namespace

std::uint32_t tap_device_idcode(const std::vector<TapDevice>& devices, int device)
{
    const TapDevice& kind = devices[static_cast<std::size_t>(device)];
    if (kind.idcode != 0) return kind.idcode;
    if (kind.target) return TARGET_IDCODE;
    // Bit 0 set, as IEEE 1149.1 requires, and a manufacturer field that is
    // not the reserved 0x7F.
    return 0x0A00003Fu + (static_cast<std::uint32_t>(device) << 16);
}

bool tap_device_has_idcode(const TapDevice& device)
{
    // A 1-bit register can't hold OTHER_IDCODE_INSTRUCTION, which needs bit 1.
    return !device.no_idcode && (device.target || device.ir_length >= 2);
}

TapChain make_tap_chain(const std::vector<TapDevice>& devices, int tdo_stuck)
{
    TapChain chain;
    chain.tdo_stuck = tdo_stuck;
    chain.loads.assign(devices.size(), {});
    for (std::size_t d = 0; d < devices.size(); ++d) {
        TapModelDevice device;
        device.kind = devices[d];
        device.idcode = tap_device_idcode(devices, static_cast<int>(d));
        chain.devices.push_back(device);
    }
    // Replaces the default instruction 0 with the one reset selects, so a data scan may come
    // first.
    reset_tap_chain(chain);
    return chain;
}

bool tap_chain_tdo(const TapChain& chain)
{
    if (chain.tdo_stuck >= 0) return chain.tdo_stuck != 0;
    const TapModelDevice& last = chain.devices.back();
    // Outside the Shift states TDO reads low. The chain needs at least one device unless tdo_stuck
    // is set.
    return is_shift(last.state) && !last.shift.empty() && last.shift[0] == '1';
}

void clock_tap_chain(TapChain& chain, bool tms, bool tdi)
{
    ++chain.edges;
    // Each register shifts toward TDO, taking what the device before it
    // (or TDI) presented before the edge.
    bool in = tdi;
    // With one-level registers "1" then "0" and TDI low, the first becomes "0" and the second "1":
    // a level passes one register an edge.
    for (TapModelDevice& device : chain.devices) {
        if (!is_shift(device.state) || device.shift.empty()) continue;
        const bool out = device.shift[0] == '1';
        device.shift.erase(0, 1);
        device.shift += in ? '1' : '0';
        in = out;
    }
    // States advance only after the shift, so the edge that leaves Shift still moves the last
    // level, and the one from Capture to Shift moves none.
    for (std::size_t d = 0; d < chain.devices.size(); ++d) {
        TapModelDevice& device = chain.devices[d];
        device.state = next_tap_state(device.state, tms);
        enter_state(device, d, chain);
    }
}

bool holds_reset_instruction(const TapModelDevice& device)
{
    return device.instruction == (tap_device_has_idcode(device.kind) ? idcode_instruction(device) : bypass_of(device));
}

void reset_tap_chain(TapChain& chain)
{
    // No edge is counted, and earlier loads stay logged.
    for (std::size_t d = 0; d < chain.devices.size(); ++d) {
        chain.devices[d].state = TapState::TestLogicReset;
        enter_state(chain.devices[d], d, chain);
    }
}

std::size_t boundary_loads(const std::vector<std::vector<TapLoad>>& loads)
{
    std::size_t frames = 0;
    // Counts each pass through Update-DR with the boundary register selected, even if nothing was
    // shifted in.
    for (const std::vector<TapLoad>& device : loads)
        for (const TapLoad& load : device) frames += load.register_name == "BOUNDARY" ? 1 : 0;
    return frames;
}

std::vector<std::string> instructions_but_bypass(const std::vector<std::vector<TapLoad>>& loads)
{
    std::vector<std::string> found;
    for (std::size_t d = 0; d < loads.size(); ++d)
        for (const TapLoad& load : loads[d])
            if (load.instruction && load.levels.find('0') != std::string::npos)
                found.push_back("device " + std::to_string(d + 1) + ": IR " + load.levels);
    return found;
}
