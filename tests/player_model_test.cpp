// The exports played in process by the modelled players of player_model.h
// into the chain model, on every platform: the right boards, IDCODEs named
// or not, take exactly the recording's loads; every wrong board of
// board_table.h stops the player before any device takes an instruction
// but BYPASS (where the format can tell) and with the frames the table
// names. export_players_test.cpp plays the same boards with OpenOCD.
#include <gtest/gtest.h>

#include <algorithm>

#include "board_table.h"
#include "player_model.h"
#include "svf_export.h"
#include "xsvf_export.h"

namespace {

const ModelPlayer PLAYERS[] = {ModelPlayer::OpenOcdSvf, ModelPlayer::LibxsvfSvf, ModelPlayer::Xsvf};

Kind kind_of(ModelPlayer player) { return player == ModelPlayer::Xsvf ? Kind::Xsvf : Kind::Svf; }

std::string load_text(const TapLoad& load) { return load.register_name + " " + load.levels; }

// The target's loads from the recording's first on are the recording's
// own, no frame came before them, and every other device loaded BYPASS
// meanwhile.
void expect_recordings_loads(const TapChain& chain, const std::vector<std::string>& expected)
{
    int target = 0;
    while (!chain.devices[static_cast<std::size_t>(target)].kind.target) ++target;
    const std::vector<TapLoad>& loads = chain.loads[static_cast<std::size_t>(target)];
    ASSERT_GE(loads.size(), expected.size());
    const std::size_t first = loads.size() - expected.size();
    std::vector<std::string> loaded;
    for (std::size_t i = first; i < loads.size(); ++i) loaded.push_back(load_text(loads[i]));
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(boundary_loads(chain.loads), static_cast<std::size_t>(std::count_if(
                                                expected.begin(), expected.end(),
                                                [](const std::string& load) { return load.rfind("BOUNDARY", 0) == 0; })));
    for (std::size_t d = 0; d < chain.devices.size(); ++d) {
        if (static_cast<int>(d) == target) continue;
        for (const TapLoad& load : chain.loads[d]) {
            if (load.edge < loads[first].edge) continue;
            EXPECT_TRUE(load.instruction ? load.levels.find('0') == std::string::npos : load.register_name == "BYPASS")
                << "device " << d + 1 << ": " << load_text(load);
        }
    }
}

TEST(ModelPlayers, TheRightBoardTakesTheRecordingsLoads)
{
    std::vector<RightBoard> boards = {{"T", "T"}, {"8,T,5", "8,T,5"}, {repeated(16, "8", "T"), repeated(16, "8", "T")},
                                      {"1,1,T,1", "1,1,T,1"}};
    for (const RightBoard& named : named_right_boards()) boards.push_back(named);
    for (const Sample* sample : {&blink(), &full224()}) {
        const std::vector<std::string> expected = recording_loads(*sample->image);
        for (const RightBoard& board : boards)
            for (const ModelPlayer player : PLAYERS) {
                SCOPED_TRACE(std::string(model_player_name(player)) + " made for " + board.made_for + ", played on " +
                             board.board);
                const std::string file = exported(kind_of(player), options_for(board.made_for, true), *sample);
                const ModelPlay play = play_model(player, file, devices_of(board.board));
                EXPECT_TRUE(play.passed) << play.failure;
                expect_recordings_loads(play.chain, expected);
            }
    }
}

TEST(ModelPlayers, AWrongBoardStopsThePlayerBeforeAnInstructionButBypass)
{
    for (const WrongBoard& row : wrong_boards())
        for (const ModelPlayer player : PLAYERS) {
            SCOPED_TRACE(std::string(model_player_name(player)) + " made for " + row.made_for + ", played on " +
                         row.board.chain_text + ", a target register of " + std::to_string(row.board.boundary_length) +
                         " bits, TDO stuck at " + std::to_string(row.board.tdo_stuck));
            const std::string file = exported(kind_of(player), options_for(row.made_for, true), blink());
            const ModelPlay play = play_model(player, file, devices_of(row.board), row.board.tdo_stuck);
            EXPECT_FALSE(play.passed);
            const std::vector<std::string> instructions = instructions_but_bypass(play.chain.loads);
            const bool xsvf = player == ModelPlayer::Xsvf;
            if (xsvf) EXPECT_EQ(!instructions.empty(), row.xsvf_instructions);
            else EXPECT_EQ(instructions, svf_instructions(row));
            const std::size_t frames = xsvf ? row.xsvf_frames
                                       : player == ModelPlayer::LibxsvfSvf ? row.libxsvf_svf_frames
                                                                           : 0;
            EXPECT_EQ(boundary_loads(play.chain.loads), frames);
        }
}

// The clocks the report gives for each export are the clocks a player of
// shortest paths spends on it, from the file's first reset to its last
// (OpenOCD's svf resets once more before the file begins), and a checked
// export costs at most 8% more than an unchecked one for the full image,
// with IDCODEs named or not and up to 16 devices before the target.
TEST(ModelPlayers, TheReportsClocksAreThePlayersAndTheChecksCostLittle)
{
    const std::string sixteen = repeated(16, "8", "T");
    const RightBoard boards[] = {{"T", "T"},
                                 {"8,T,5", "8,T,5"},
                                 {"T@1B0E513F", "T"},
                                 {"8@0A00003F,T@xB0E513F,5", "8,T,5"},
                                 {sixteen, sixteen},
                                 {repeated(16, "8", "T@1B0E513F"), sixteen}};
    for (const Sample* sample : {&blink(), &full224()})
        for (const RightBoard& board : boards)
            for (const bool check : {true, false}) {
                SCOPED_TRACE(board.made_for + (check ? "" : " --no-check"));
                const ExportOptions options = options_for(board.made_for, check);
                const ModelPlay svf =
                    play_model(ModelPlayer::OpenOcdSvf, exported(Kind::Svf, options, *sample), devices_of(board.board));
                EXPECT_TRUE(svf.passed) << svf.failure;
                EXPECT_EQ(svf.chain.edges - 5, svf_playing_clocks(*sample->recording, options));
                const ModelPlay xsvf =
                    play_model(ModelPlayer::Xsvf, exported(Kind::Xsvf, options, *sample), devices_of(board.board));
                EXPECT_TRUE(xsvf.passed) << xsvf.failure;
                EXPECT_EQ(xsvf.chain.edges, xsvf_playing_clocks(*sample->recording, options));
                if (!check || sample != &full224()) continue;
                const ExportOptions unchecked = options_for(board.made_for, false);
                for (const auto clocks : {svf_playing_clocks, xsvf_playing_clocks})
                    EXPECT_LE(100 * clocks(*sample->recording, options), 108 * clocks(*sample->recording, unchecked));
            }
}

}  // namespace
