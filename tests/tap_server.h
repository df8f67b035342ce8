// A JTAG target for OpenOCD's remote_bitbang adapter on 127.0.0.1: a TAP
// controller with a 4-bit instruction register, IDCODE after reset, BYPASS,
// and a 286-bit boundary-scan register selected by instructions 0001 and
// 0011. It records every scan it is given.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "tap_controller.h"

constexpr std::uint32_t TAP_SERVER_IDCODE = 0x1B0E513Fu;

struct TapServer {
    int listener = -1;
    int port = 0;
    std::thread worker;
    std::vector<TapScan> scans;  // complete once stop() returns
};

// Listens on an ephemeral port and serves one connection in the background.
bool start_tap_server(TapServer& server);

// Waits for the connection to end.
void stop_tap_server(TapServer& server);
