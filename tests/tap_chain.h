// A JTAG chain modelled clock by clock: devices between TDI and TDO, each
// its own IEEE 1149.1 TAP controller with an instruction register that
// captures ...01, BYPASS (all ones), and IDCODE selected after reset
// (BYPASS for a 1-bit register or a device made without one). The target
// has a 4-bit instruction register and a boundary-scan register (286 bits
// unless set) selected by instructions 0001 and 0011. Every device's loads
// (what its instruction or data register holds at Update-IR or Update-DR)
// are recorded, device by device. No sockets, no threads: the players of the
// tests drive it, OpenOCD through tap_server.h, the in-process players of
// player_model.h directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tap_states.h"

struct TapDevice {
    int ir_length;  // 1 to 32; the target's is 4
    bool target;
    int boundary_length = 286;  // the target's boundary-scan register
    std::uint32_t idcode = 0;   // 0: the model's own (tap_device_idcode)
    bool no_idcode = false;     // BYPASS after reset even with 2 instruction bits or more
};

// A register as it stood at Update, levels[k] the k-th of the levels it
// kept, the one nearest TDO first: for an instruction, its bit k.
struct TapLoad {
    bool instruction;
    std::string register_name;  // "IR", "BYPASS", "IDCODE" or "BOUNDARY"
    std::string levels;         // '0'/'1'
    std::int64_t edge;          // rising TCK edges since the chain was made, at the Update
};

// What device `device` of `devices` answers to IDCODE.
std::uint32_t tap_device_idcode(const std::vector<TapDevice>& devices, int device);
// Whether it has an IDCODE register at all.
bool tap_device_has_idcode(const TapDevice& device);

struct TapModelDevice {
    TapDevice kind;
    std::uint32_t idcode;
    TapState state = TapState::TestLogicReset;
    std::uint32_t instruction = 0;
    std::string shift;  // the register between this device's TDI and TDO, index 0 nearest TDO
};

struct TapChain {
    std::vector<TapModelDevice> devices;  // from TDI
    std::vector<std::vector<TapLoad>> loads;  // one list a device
    int tdo_stuck = -1;  // 0 or 1: no target answering, TDO reads that level whatever is shifted
    std::int64_t edges = 0;
};

// The chain of `devices`, every controller in Test-Logic-Reset.
TapChain make_tap_chain(const std::vector<TapDevice>& devices, int tdo_stuck);
// TDO as it stands before the next rising edge.
bool tap_chain_tdo(const TapChain& chain);
// One rising edge of TCK with these levels on TMS and TDI.
void clock_tap_chain(TapChain& chain, bool tms, bool tdi);
// Whether the device holds the instruction Test-Logic-Reset gives it
// (IDCODE, or BYPASS without one).
bool holds_reset_instruction(const TapModelDevice& device);
// TRST: every controller to Test-Logic-Reset at once.
void reset_tap_chain(TapChain& chain);

// For the player tests' verdicts: loads of the target's boundary-scan
// register, the one register whose update acts on the pins.
std::size_t boundary_loads(const std::vector<std::vector<TapLoad>>& loads);
// Every instruction any device loaded that was not all ones (BYPASS), as
// "device N: IR 0101", the device counted from TDI from 1.
std::vector<std::string> instructions_but_bypass(const std::vector<std::vector<TapLoad>>& loads);
