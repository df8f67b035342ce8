// A JTAG chain for OpenOCD's remote_bitbang adapter on 127.0.0.1: devices
// between TDI and TDO, each its own IEEE 1149.1 TAP controller with an
// instruction register that captures ...01, BYPASS (all ones), and IDCODE
// selected after reset (BYPASS for a 1-bit register). The target has a 4-bit instruction register and a
// boundary-scan register (286 bits unless set) selected by instructions
// 0001 and 0011.
// Every device's loads (what its instruction or data register holds at
// Update-IR or Update-DR) are recorded, device by device.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct TapDevice {
    int ir_length;  // 1 to 32; the target's is 4
    bool target;
    int boundary_length = 286;  // the target's boundary-scan register
};

// A register as it stood at Update, levels[k] the k-th of the levels it
// kept, the one nearest TDO first: for an instruction, its bit k.
struct TapLoad {
    bool instruction;
    std::string register_name;  // "IR", "BYPASS", "IDCODE" or "BOUNDARY"
    std::string levels;         // '0'/'1'
    std::int64_t edge;          // rising TCK edges since the connection, at the Update
};

struct TapServer {
    std::vector<TapDevice> devices{{4, true}};  // from TDI; the target alone unless set
    int tdo_stuck = -1;                         // 0 or 1: no target answering, TDO reads that level whatever is shifted
    int listener = -1;
    int port = 0;
    std::thread worker;
    std::vector<std::vector<TapLoad>> loads;  // one list a device; complete once stop returns
};

// What device `device` answers to IDCODE.
std::uint32_t tap_device_idcode(const TapServer& server, int device);

// Listens on an ephemeral port and serves one connection in the background.
bool start_tap_server(TapServer& server);

// Waits for the connection to end.
void stop_tap_server(TapServer& server);
