// SVF and XSVF players modelled in process, driving the chain model of
// tap_chain.h clock by clock, so that every platform (Windows, which runs
// no player, too) sees what a board takes before a player stops. Only the
// commands the exports write are read. What each models, as their sources
// and the tests with the real players show:
//
// - OpenOCD's `svf`: it shifts every scan as it reads it, but compares what
//   TDO returned only in batches: right after the command that brings the
//   scans queued since the last batch (SIR and SDR, checked or not) to
//   512, at TRST and FREQUENCY, and at the end of the file. It stops at the
//   first batch with a failed scan, the chain left where that batch left it.
// - libxsvf's `svf`: it compares each scan as it shifts it, and on a failure
//   walks to Test-Logic-Reset (with TMS 1, so through Update-DR or
//   Update-IR from the end state). The model shifts a whole scan, header and
//   trailer too, before it compares; libxsvf compares the header, the scan
//   and the trailer each as it shifts them and walks to Test-Logic-Reset
//   from where one failed, which passes Update as often.
// - XSVF, OpenOCD's `xsvf plain` and libxsvf's alike: every scan from
//   Run-Test/Idle back to it, through Update; a data scan is compared, and
//   a failed one stops the play after its update.
//
// Paths between states are the shortest of the TAP table, a reset five
// clocks of TMS 1.
#pragma once

#include <string>
#include <vector>

#include "tap_chain.h"

enum class ModelPlayer { OpenOcdSvf, LibxsvfSvf, Xsvf };
const char* model_player_name(ModelPlayer player);

struct ModelPlay {
    bool passed;
    std::string failure;  // where it stopped: "line N" in an SVF, "scan N" in an XSVF
    TapChain chain;
};

ModelPlay play_model(ModelPlayer player, const std::string& file, const std::vector<TapDevice>& devices,
                     int tdo_stuck = -1);
