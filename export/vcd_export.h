// A recording as a VCD waveform, for viewers (GTKWave, PulseView) and for
// sigrok's JTAG decoder: one TCK period per clock, TMS and TDI changing at
// its falling edge and sampled at its rising edge.
#pragma once

#include <cstddef>

#include "clock_image.h"
#include "out_buffer.h"

// Wires tdi, tdo, tck and tms, declared in the order of the JTAG decoder's
// channels and under their names, so that it needs no channel mapping; tdo,
// which a recording does not hold, stays at 0. A full value dump at time 0
// (clock 0's levels), clock c's falling edge at 2c and rising edge at
// 2c + 1 in units of 1 us, and one last timestamp a period after the last
// falling edge: a reader that ends the waveform at the last timestamp then
// still shows that edge.
void write_vcd(const ClockImage& image, OutBuffer& out);

// The most bytes write_vcd writes for any image, as it reserves them at
// once (a test seam: the densest image must fit).
std::size_t vcd_room();
