// The boards the exports are played on, by the real players
// (export_players_test.cpp) and the modelled ones (player_model_test.cpp):
// the board's chain as --chain reads it (an IDCODE named there is the one
// the board's device answers; a device named @- has none), and what each
// player does with an export made for another.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "export_support.h"
#include "tap_chain.h"

// A board as the chain model builds it: its chain, the target's
// boundary-scan register, and TDO stuck at 0 or 1 or driven by the chain.
struct Board {
    std::string chain_text;
    int boundary_length;
    int tdo_stuck;
};

inline std::vector<TapDevice> devices_of(const Board& board)
{
    const Chain chain = options_for(board.chain_text.c_str(), true).chain;
    std::vector<TapDevice> devices;
    for (int d = 0; d < chain.device_count; ++d) {
        const auto at = static_cast<std::size_t>(d);
        TapDevice device{chain.ir_lengths[at], d == chain.target};
        if (device.target) device.boundary_length = board.boundary_length;
        if (chain.idcodes[at].kind == IdcodeKind::Named) device.idcode = chain.idcodes[at].value;
        device.no_idcode = chain.idcodes[at].kind == IdcodeKind::None;
        devices.push_back(device);
    }
    return devices;
}

inline std::vector<TapDevice> devices_of(const std::string& chain_text) { return devices_of(Board{chain_text, 286, -1}); }

// An export made for one board, played on another. Every player must stop
// on the export's own checks, the SVF players (OpenOCD's and libxsvf's
// svf) before any device takes an instruction but all ones, and OpenOCD's
// before the target takes a frame. Only where the board's instruction
// registers have the lengths the list gives them (`same_shape`: the target's
// register a bit shorter or longer, two devices of the same length swapped)
// and no IDCODE is named does nothing tell the boards apart before the first
// instruction: it is then shifted as on the right board, the recording's own
// into the target's place and BYPASS into the others. An XSVF cannot compare
// an instruction scan, and its players update the data scan that failed,
// so where the number of devices is right the first instruction reaches the
// chain, and the preamble frame may be taken; libxsvf's svf, which updates
// the scan that failed on its way to Test-Logic-Reset, takes that frame
// where the target register's length differs.
struct WrongBoard {
    std::string made_for;
    Board board;
    bool same_shape;  // instruction registers of the list's lengths: the first instruction reaches the target's place
    std::size_t xsvf_frames;
    bool xsvf_instructions;  // some device took an instruction other than all ones
    std::size_t libxsvf_svf_frames;
};

// `n` devices of `bits` instruction bits, then the rest: "8,8,8,T".
inline std::string repeated(int n, const char* bits, const char* rest)
{
    std::string text;
    for (int d = 0; d < n; ++d) text += std::string(bits) + ",";
    return text + rest;
}

// The instructions but BYPASS an SVF player lets a wrong board take before
// it stops, as instructions_but_bypass lists them: none, or on a board of
// the same shape the recording's first, 0001, at the target's place.
inline std::vector<std::string> svf_instructions(const WrongBoard& row)
{
    if (!row.same_shape) return {};
    return {"device " + std::to_string(options_for(row.made_for.c_str(), true).chain.target + 1) + ": IR 0001"};
}

inline const std::vector<WrongBoard>& wrong_boards()
{
    const std::string eight = repeated(8, "8", "T");
    const std::string sixteen = repeated(16, "8", "T");
    static const std::vector<WrongBoard> rows = {
        // no target answering
        {"T", {"T", 286, 0}, false, 0, false, 0},
        {"T", {"T", 286, 1}, false, 0, false, 0},
        {"8,T,5", {"8,T,5", 286, 0}, false, 0, false, 0},
        {"8,T,5", {"8,T,5", 286, 1}, false, 0, false, 0},
        {eight, {eight, 286, 0}, false, 0, false, 0},
        {eight, {eight, 286, 1}, false, 0, false, 0},
        {sixteen, {sixteen, 286, 0}, false, 0, false, 0},
        {sixteen, {sixteen, 286, 1}, false, 0, false, 0},
        // the target's register a bit shorter or longer
        {"T", {"T", 285, -1}, true, 1, true, 1},
        {"T", {"T", 287, -1}, true, 1, true, 1},
        {"8,T,5", {"8,T,5", 287, -1}, true, 1, true, 1},
        {eight, {eight, 285, -1}, true, 1, true, 1},
        {sixteen, {sixteen, 287, -1}, true, 1, true, 1},
        // a device more, less or moved
        {"T", {"8,T", 286, -1}, false, 0, false, 0},
        {"T", {"T,8", 286, -1}, false, 0, false, 0},
        {"T", {"8,T,5", 286, -1}, false, 0, false, 0},
        {"8,T", {"3,8,T", 286, -1}, false, 0, false, 0},
        {"T,8", {"3,T,8", 286, -1}, false, 0, false, 0},
        {"8,T,5", {"8,T", 286, -1}, false, 0, false, 0},
        {"8,T,5", {"T", 286, -1}, false, 0, false, 0},
        {"8,T,5", {"8,8,T,5", 286, -1}, false, 0, false, 0},
        {"4,T", {"T,4", 286, -1}, true, 0, true, 0},
        {"T,1", {"1,T", 286, -1}, false, 0, true, 0},
        {eight, {repeated(7, "8", "T"), 286, -1}, false, 0, false, 0},
        {eight, {repeated(9, "8", "T"), 286, -1}, false, 0, false, 0},
        {sixteen, {repeated(15, "8", "T"), 286, -1}, false, 0, false, 0},
        {sixteen, {repeated(17, "8", "T"), 286, -1}, false, 0, false, 0},
        {"T", {sixteen, 286, -1}, false, 0, false, 0},
        // 1-bit instruction registers
        {"1,T", {"T", 286, -1}, false, 0, false, 0},
        {"1,T", {"1,1,T", 286, -1}, false, 0, false, 0},
        {"T,1", {"T,1,1", 286, -1}, false, 0, false, 0},
        {"1,1,T", {"1,T,1", 286, -1}, false, 1, true, 0},
        {"T", {"1,T", 286, -1}, false, 0, false, 0},
        // a neighbour one instruction bit longer or shorter
        {"8,T", {"9,T", 286, -1}, false, 0, true, 0},
        {"8,T", {"7,T", 286, -1}, false, 1, true, 0},
        {"8,T,5", {"9,T,5", 286, -1}, false, 0, true, 0},
        {"2,T", {"3,T", 286, -1}, false, 0, true, 0},
        // the same instruction bits split otherwise, over the same number of
        // devices or another, and the list reversed
        {"8,T,5", {"7,T,6", 286, -1}, false, 1, true, 0},
        {"8,T,5", {"9,T,4", 286, -1}, false, 0, true, 0},
        {"8,T,5", {"10,T,3", 286, -1}, false, 0, true, 0},
        {"8,T,5", {"5,T,8", 286, -1}, false, 0, true, 0},
        {"5,T,8", {"8,T,5", 286, -1}, false, 0, true, 0},
        {"8,T,5", {"4,4,T,5", 286, -1}, false, 0, false, 0},
        {"8,T,5", {"8,T,2,3", 286, -1}, false, 0, false, 0},
        {"4,4,T", {"8,T", 286, -1}, false, 0, false, 0},
        // a part other than the named one, of the same shape
        {"T@1B0E513F", {"T@1B0E613F", 286, -1}, false, 0, false, 0},
        {"T@1B0E513F", {"T@2B0E513F", 286, -1}, false, 0, false, 0},
        {"8@0A00003F,T@xB0E513F,5", {"8@0A00103F,T,5", 286, -1}, false, 0, false, 0},
        {"8,T@xB0E513F,5", {"8,T@1B0E613F,5", 286, -1}, false, 0, false, 0},
        {"8,T,5@0A02003F", {"8,T,5@0B02003F", 286, -1}, false, 0, false, 0},
        {"T@1B0E513F", {"T@1B0E513F", 287, 0}, false, 0, false, 0},
        // boards of the right shape that only an IDCODE tells apart before
        // an instruction (above, without one, the first instruction reaches
        // them)
        {"T@1B0E513F", {"T@1B0E613F", 285, -1}, false, 0, false, 0},
        {"4@0A00003F,T", {"T,4", 286, -1}, false, 0, false, 0},
        // a device with an IDCODE named without one, and the other way
        {"3@-,T", {"3,T", 286, -1}, false, 0, false, 0},
        {"3,T@1B0E513F", {"3@-,T", 286, -1}, false, 0, false, 0},
    };
    return rows;
}

// Boards that are what the export names, IDCODEs and all, each with the
// list the export was made with: each plays exactly.
struct RightBoard {
    std::string made_for;
    std::string board;
};

inline const std::vector<RightBoard>& named_right_boards()
{
    static const std::vector<RightBoard> rows = {
        {"T@1B0E513F", "T"},
        {"8@0A00003F,T@1B0E513F,5@0A02003F", "8,T,5"},
        {"T@xB0E513F", "T@2B0E513F"},                 // any version
        {"8,t@xbxe513f,5", "8,T@FB3E513F,5"},  // more digits under x, small letters
        {"1@-,T@1B0E513F", "1,T"},                    // a 1-bit device, no IDCODE
        {"8@-,T,5@0A0xxxxF", "8@-,T,5"},
    };
    return rows;
}
