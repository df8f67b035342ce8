// The chain model of tap_chain.h served to OpenOCD's remote_bitbang adapter
// on 127.0.0.1, one connection.
#pragma once

#include <thread>
#include <vector>

#include "tap_chain.h"

struct TapServer {
    std::vector<TapDevice> devices{{4, true}};  // from TDI; the target alone unless set
    int tdo_stuck = -1;                         // 0 or 1: no target answering, TDO reads that level whatever is shifted
    int listener = -1;
    int port = 0;
    std::thread worker;
    std::vector<std::vector<TapLoad>> loads;  // one list a device; complete once stop returns
    std::vector<TapState> states;             // each device's state when the connection ended
    std::vector<bool> reset_instruction;      // and whether it held the instruction reset gives it
};

// Listens on an ephemeral port and serves one connection in the background.
bool start_tap_server(TapServer& server);

// Waits for the connection to end.
void stop_tap_server(TapServer& server);
