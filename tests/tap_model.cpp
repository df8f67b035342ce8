#include "tap_model.h"

#include "test_support.h"

Tap next_tap_state(Tap state, bool tms)
{
    switch (state) {
    case Tap::TestLogicReset: return tms ? Tap::TestLogicReset : Tap::RunTestIdle;
    case Tap::RunTestIdle: return tms ? Tap::SelectDR : Tap::RunTestIdle;
    case Tap::SelectDR: return tms ? Tap::SelectIR : Tap::CaptureDR;
    case Tap::CaptureDR: return tms ? Tap::Exit1DR : Tap::ShiftDR;
    case Tap::ShiftDR: return tms ? Tap::Exit1DR : Tap::ShiftDR;
    case Tap::Exit1DR: return tms ? Tap::UpdateDR : Tap::PauseDR;
    case Tap::PauseDR: return tms ? Tap::Exit2DR : Tap::PauseDR;
    case Tap::Exit2DR: return tms ? Tap::UpdateDR : Tap::ShiftDR;
    case Tap::UpdateDR: return tms ? Tap::SelectDR : Tap::RunTestIdle;
    case Tap::SelectIR: return tms ? Tap::TestLogicReset : Tap::CaptureIR;
    case Tap::CaptureIR: return tms ? Tap::Exit1IR : Tap::ShiftIR;
    case Tap::ShiftIR: return tms ? Tap::Exit1IR : Tap::ShiftIR;
    case Tap::Exit1IR: return tms ? Tap::UpdateIR : Tap::PauseIR;
    case Tap::PauseIR: return tms ? Tap::Exit2IR : Tap::PauseIR;
    case Tap::Exit2IR: return tms ? Tap::UpdateIR : Tap::ShiftIR;
    case Tap::UpdateIR: return tms ? Tap::SelectDR : Tap::RunTestIdle;
    }
    return state;
}

Walk replay(const ClockImage& image, Tap start)
{
    Walk walk;
    Tap state = start;
    Scan scan{false, "", -1};
    for (int clock = 0; clock < CLOCK_COUNT; ++clock) {
        // A clock in a shift state shifts its TDI level, the clock that leaves it included.
        if (state == Tap::ShiftDR || state == Tap::ShiftIR) scan.levels += tdi_level(image, clock) ? '1' : '0';
        state = next_tap_state(state, tms_level(image, clock));
        walk.entered.push_back(state);
        if (state == Tap::CaptureDR || state == Tap::CaptureIR) scan = {state == Tap::CaptureIR, "", -1};
        if (state == Tap::UpdateDR || state == Tap::UpdateIR) {
            scan.update_clock = clock;
            walk.scans.push_back(scan);
        }
    }
    return walk;
}
