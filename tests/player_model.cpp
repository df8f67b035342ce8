/*
 * Plays an SVF or XSVF file on a simulated JTAG chain and reports whether the levels read from TDO
 * match those the file expects. The play functions parse the file and hand each scan to one
 * Player, which clocks the chain and follows its TAP state. SVF checks go through a queue, so a
 * batched play can find a mismatch long after the scan that caused it, while an XSVF scan is
 * checked at once. The result carries the chain as the play left it, on failure too.
 */
#include "player_model.h"

#include <array>
#include <cstdint>
#include <sstream>

#include "export_support.h"

namespace {

constexpr int OPENOCD_BATCH_SCANS = 512;
constexpr int RESET_CLOCKS = 5;

// A name that is none of the three, an empty one included, gives Run-Test/Idle.
TapState stable_state(const std::string& name)
{
    if (name == "RESET") return TapState::TestLogicReset;
    if (name == "DRPAUSE") return TapState::PauseDR;
    if (name == "IRPAUSE") return TapState::PauseIR;
    return TapState::RunTestIdle;
}

// `state` mirrors where the chain's TAPs are, so every clock has to go through clock(); clocking
// `chain` directly would make move_to() plan its path from the wrong state.
struct Player {
    TapChain chain;
    TapState state = TapState::TestLogicReset;

    void clock(bool tms, bool tdi = false)
    {
        clock_tap_chain(chain, tms, tdi);
        state = next_tap_state(state, tms);
    }

    void reset()
    {
        // Five clocks with TMS high lead to Test-Logic-Reset from any TAP state, so this works
        // without looking at `state`.
        for (int k = 0; k < RESET_CLOCKS; ++k) clock(true);
    }

    // The shortest path of the TAP table, found breadth first.
    void move_to(TapState to)
    {
        // Reset is clocked in full even when `state` is already there; the search below would find
        // an empty path and send nothing.
        if (to == TapState::TestLogicReset) return reset();
        std::array<int, TAP_STATES> from{};
        std::array<bool, TAP_STATES> tms_in{};
        from.fill(-1);
        // The start counts as its own predecessor, which marks it visited; -1 means not reached
        // yet.
        from[static_cast<std::size_t>(state)] = static_cast<int>(state);
        std::vector<TapState> queue{state};
        for (std::size_t i = 0; i < queue.size(); ++i)
            for (const bool tms : {false, true}) {
                const TapState next = next_tap_state(queue[i], tms);
                if (from[static_cast<std::size_t>(next)] >= 0) continue;
                from[static_cast<std::size_t>(next)] = static_cast<int>(queue[i]);
                tms_in[static_cast<std::size_t>(next)] = tms;
                queue.push_back(next);
            }
        std::vector<bool> path;
        // Walks back from the target, putting each TMS level in front so the path comes out in
        // clocking order. If the target is the current state, the path is empty and no clock is
        // sent.
        for (TapState s = to; s != state; s = static_cast<TapState>(from[static_cast<std::size_t>(s)]))
            path.insert(path.begin(), tms_in[static_cast<std::size_t>(s)]);
        for (const bool tms : path) clock(tms);
    }

    // `tdi` shifted from the current state to `end`, first level first;
    // what TDO gave back.
    std::string scan(bool instruction, const std::string& tdi, TapState end)
    {
        move_to(instruction ? TapState::ShiftIR : TapState::ShiftDR);
        std::string tdo;
        for (std::size_t k = 0; k < tdi.size(); ++k) {
            // TDO is read before the clock, since the clock shifts the next level into place. TMS
            // is high with the last level, which is shifted on the way out of the shift state:
            // three levels go with TMS 0, 0, 1.
            tdo += tap_chain_tdo(chain) ? '1' : '0';
            clock(k + 1 == tdi.size(), tdi[k] == '1');
        }
        move_to(end);
        return tdo;
    }
};

// Levels beyond the end of `mask` are not compared, so an empty mask accepts anything.
bool matches(const std::string& tdo, const std::string& expected, const std::string& mask)
{
    for (std::size_t k = 0; k < tdo.size(); ++k)
        if (k < mask.size() && mask[k] == '1' && tdo[k] != expected[k]) return false;
    return true;
}

// An SVF scan command or a header: its levels, and what it expects (a mask
// of zeros where it carries no TDO).
struct Part {
    std::string tdi, tdo, mask;
    bool compared = false;
};

Part part_of(std::istringstream& words)
{
    std::size_t length = 0;
    words >> length;
    Part part;
    // Zeros of full length keep the strings aligned when header, scan and trailer are joined, even
    // where a field is not given.
    part.tdi.assign(length, '0');
    part.tdo.assign(length, '0');
    part.mask.assign(length, '0');
    std::string key, value;
    while (words >> key >> value) {
        // The value is read as one word, brackets included: "(0F)" gives "0F".
        const std::string hex = value.substr(1, value.size() - 2);  // "(..)"
        if (key == "TDI") part.tdi = levels_of_hex(hex, length);
        if (key == "TDO") part.tdo = levels_of_hex(hex, length), part.compared = true;
        if (key == "MASK") part.mask = levels_of_hex(hex, length);
    }
    if (part.compared && part.mask.empty()) part.mask.assign(length, '1');
    return part;
}

struct Queued {
    std::string tdo, expected, mask;
    bool compared;
    int line;
};

ModelPlay play_svf(bool batched, const std::string& svf, Player& player)
{
    Part hir, tir, hdr, tdr;
    TapState end_ir = TapState::RunTestIdle;
    TapState end_dr = TapState::RunTestIdle;
    std::vector<Queued> queued;
    // Gives the line of the first queued mismatch, or an empty string after emptying the queue.
    const auto decide = [&queued]() -> std::string {
        for (const Queued& scan : queued)
            if (scan.compared && !matches(scan.tdo, scan.expected, scan.mask)) return "line " + std::to_string(scan.line);
        queued.clear();
        return "";
    };
    player.reset();  // as OpenOCD begins every play
    int line = 1;
    std::string command;
    for (std::size_t i = 0; i < svf.size(); ++i) {
        const char c = svf[i];
        if (c == '!') {
            while (i < svf.size() && svf[i] != '\n') ++i;
            // The skip stops on the newline and the loop steps past it, so the line is counted
            // here.
            ++line;
            continue;
        }
        if (c == '\n') ++line;
        if (c != ';') {
            // A newline becomes a blank, so a command may span lines up to its semicolon.
            command += c == '\n' ? ' ' : c;
            continue;
        }
        std::istringstream words(command);
        command.clear();
        std::string name;
        words >> name;
        bool executes = false;
        if (name == "ENDIR" || name == "ENDDR" || name == "STATE") {
            std::string state;
            words >> state;
            if (name == "ENDIR") end_ir = stable_state(state);
            if (name == "ENDDR") end_dr = stable_state(state);
            if (name == "STATE") player.move_to(stable_state(state));
        } else if (name == "HIR") hir = part_of(words);
        else if (name == "TIR") tir = part_of(words);
        else if (name == "HDR") hdr = part_of(words);
        else if (name == "TDR") tdr = part_of(words);
        else if (name == "SIR" || name == "SDR") {
            const bool instruction = name == "SIR";
            const Part own = part_of(words);
            // Headers and trailers stay in force until set again. With HDR 2, SDR 8 and TDR 1,
            // eleven levels are shifted, the header's first. Whether the scan is compared depends
            // on its own TDO alone.
            const Part& head = instruction ? hir : hdr;
            const Part& tail = instruction ? tir : tdr;
            const std::string tdi = head.tdi + own.tdi + tail.tdi;
            const std::string tdo = player.scan(instruction, tdi, instruction ? end_ir : end_dr);
            queued.push_back({tdo, head.tdo + own.tdo + tail.tdo, head.mask + own.mask + tail.mask, own.compared, line});
            // Batched, a mismatch in scan 3 shows up once 512 scans are queued, at TRST or
            // FREQUENCY, or at the end; the scans between have already changed the chain.
            executes = !batched || static_cast<int>(queued.size()) >= OPENOCD_BATCH_SCANS;
        } else if (name == "TRST" || name == "FREQUENCY") {
            executes = true;
        }
        if (executes) {
            const std::string failure = decide();
            if (!failure.empty()) {
                if (!batched) player.reset();
                return {false, failure, player.chain};
            }
        }
    }
    // Decides the scans still queued when the file ends.
    const std::string failure = decide();
    return {failure.empty(), failure, player.chain};
}

// A big-endian value of `length` levels at `at`, as levels.
std::string value_levels(const std::string& bytes, std::size_t& at, std::size_t length)
{
    // Rounds up to whole bytes; the first level is the lowest bit of the last byte. Ten levels
    // from bytes 02 01 give "1000000001", and `at` moves on by two.
    const std::size_t size = (length + 7) / 8;
    std::string levels;
    for (std::size_t k = 0; k < length; ++k)
        levels += (static_cast<unsigned char>(bytes[at + size - 1 - k / 8]) >> (k % 8) & 1) ? '1' : '0';
    at += size;
    return levels;
}

std::uint32_t u32_at(const std::string& bytes, std::size_t& at)
{
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at++]);
    return value;
}

ModelPlay play_xsvf(const std::string& xsvf, Player& player)
{
    std::size_t dr_size = 0;
    // These persist between commands: XSDR is compared with the value the last XSDRTDO gave. Until
    // a mask is set, every scan matches.
    std::string mask, expected;
    int scans = 0;
    for (std::size_t at = 0; at < xsvf.size();) {
        const auto code = static_cast<unsigned char>(xsvf[at++]);
        switch (code) {
        case 0x00: return {true, "", player.chain};  // XCOMPLETE
        case 0x01: mask = value_levels(xsvf, at, dr_size); break;  // XTDOMASK
        case 0x02: {  // XSIR
            const std::size_t length = static_cast<unsigned char>(xsvf[at++]);
            player.scan(true, value_levels(xsvf, at, length), TapState::RunTestIdle);
            // Instruction scans count too, so the number in a failure is the position among all
            // scans.
            ++scans;
            break;
        }
        case 0x03:  // XSDR
        case 0x09: {  // XSDRTDO
            const std::string tdi = value_levels(xsvf, at, dr_size);
            if (code == 0x09) expected = value_levels(xsvf, at, dr_size);
            const std::string tdo = player.scan(false, tdi, TapState::RunTestIdle);
            ++scans;
            if (!matches(tdo, expected, mask)) return {false, "scan " + std::to_string(scans), player.chain};
            break;
        }
        // The operand is stepped over and no clocks are sent.
        case 0x04: at += 4; break;  // XRUNTEST
        // The repeat count is skipped, so the first mismatch ends the play with no retry.
        case 0x07: at += 1; break;  // XREPEAT
        case 0x08: dr_size = u32_at(xsvf, at); break;  // XSDRSIZE
        case 0x12: player.move_to(xsvf[at++] == 0 ? TapState::TestLogicReset : TapState::RunTestIdle); break;
        default: return {false, "unknown command " + std::to_string(code), player.chain};
        }
    }
    // Running out of bytes is a failure even if every scan matched.
    return {false, "no XCOMPLETE", player.chain};
}

} // namespace

const char* model_player_name(ModelPlayer player)
{
    switch (player) {
    case ModelPlayer::OpenOcdSvf: return "OpenOCD svf (model)";
    case ModelPlayer::LibxsvfSvf: return "libxsvf svf (model)";
    case ModelPlayer::Xsvf: return "xsvf (model)";
    }
    return "";
}

ModelPlay play_model(ModelPlayer player, const std::string& file, const std::vector<TapDevice>& devices, int tdo_stuck)
{
    // Each call builds its own chain, so nothing carries over from one play to the next.
    Player playing{make_tap_chain(devices, tdo_stuck)};
    if (player == ModelPlayer::Xsvf) return play_xsvf(file, playing);
    return play_svf(player == ModelPlayer::OpenOcdSvf, file, playing);
}
