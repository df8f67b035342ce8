// A checked recording in the formats of other tools: SVF for any SVF player,
// VCD for waveform viewers and protocol decoders.
#pragma once

#include <string>

#include "recording.h"

// State reset, then each scan as SIR or SDR from Run-Test/Idle back to it,
// values with the first shifted level as the least significant bit; ending
// in reset.
std::string svf_of(const Recording& recording, const std::string& source);

// One TCK period per clock: TMS and TDI change while TCK is low and are
// sampled on its rising edge.
std::string vcd_of(const ClockImage& image);

// Levels as hex, the first level the least significant bit.
std::string svf_hex(const std::string& levels);
