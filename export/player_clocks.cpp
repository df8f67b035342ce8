#include "player_clocks.h"

#include "stream_layout.h"

std::int64_t playing_clocks(const DecodedRecording& recording, const Chain& chain, ScanExtraBits extra_bits)
{
    std::int64_t clocks = PLAYER_RESET_CLOCKS + PLAYER_RESET_TO_IDLE_CLOCKS + PLAYER_RESET_CLOCKS;
    for (int i = 0; i < recording.scan_count; ++i) {
        const RecordedScan& scan = recording.scans[static_cast<std::size_t>(i)];
        if (is_instruction(scan.role))
            clocks += chain_ir_length(chain) + extra_bits.instruction + PLAYER_IR_SCAN_EXTRA_CLOCKS;
        else
            clocks += chain_dr_length(chain, scan.length) + extra_bits.data + PLAYER_DR_SCAN_EXTRA_CLOCKS;
    }
    return clocks;
}
