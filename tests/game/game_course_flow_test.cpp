// Whole games from start-up, played by script with the real matches in between. The
// matches' length depends on the fighters, so the states are dumped every few waits and
// searched for the screens they show.
#include <gtest/gtest.h>

#include "flow_helpers.h"

namespace {

TEST(GameCourse, DrawnSingleGameGoesToOvertimeAndBackToItsSetup) {
    constexpr uint32_t S = SetupFirstFrame;
    // First page: "Man vs Man" (Enter, frame 15), layout 1 (C, frame 14), pattern 0
    // (left, frame 28), Space in frame 42. Second page: time 10, stocks 2, Space. Nobody
    // moves in the match: a draw at time up, 0 to 0. In the overtime player 1 walks
    // off the stage twice.
    FlowRun run("overtime");
    run.Play(Join({ChooseSingleGame(), Hold("enter", S, S + 15), Hold("c", S, S + 14), Hold("left", S + 20, S + 28),
                   Hold("space", S + 41, S + 42), Hold("z", S + 54, S + 160), Hold("left", S + 161, S + 230),
                   Hold("space", S + 240, S + 241), Hold("z", S + 1200, S + 1800)}),
             Every(4, S + 240, S + 1900));

    const uint32_t overtime = FirstDump(run, S, [](const StateJson& j) {
        return j["Screen"] == "Match" && j["GameMode"] == ModeOvertime;
    });
    ASSERT_NE(overtime, 0u) << "the draw led to an overtime match";
    EXPECT_EQ(run.At(overtime)["StageLayout"], 2) << "on the stage table's layout for stage 0";
    EXPECT_EQ(run.At(overtime)["Players"][1]["ComPattern"], 2);
    EXPECT_EQ(run.At(overtime)["Players"][0]["Stocks"], 2) << "with the stock setting";
    EXPECT_EQ(run.At(overtime)["Players"][1]["Stocks"], 2);
    EXPECT_EQ(run.At(overtime)["StageNumber"], 0);

    const uint32_t setup = FirstDump(run, overtime, [](const StateJson& j) { return j["Screen"] == "SingleGameSetup"; });
    ASSERT_NE(setup, 0u) << "the decided overtime returned to the setup screen";
    EXPECT_EQ(run.At(setup)["GameMode"], ModeSingleGame);
    EXPECT_EQ(run.At(setup)["StageLayout"], 1) << "the layout chosen before the overtime";
    EXPECT_EQ(run.At(setup)["Players"][1]["ComPattern"], 0) << "the pattern chosen before the overtime";
    EXPECT_EQ(run.At(setup)["PlayMode"], 1);
    EXPECT_EQ(run.At(setup)["TimeLimit"], 10);
    EXPECT_EQ(run.At(setup)["StockSetting"], 2);
    EXPECT_EQ(run.At(setup)["StageNumber"], 0);
}

TEST(GameCourse, LostFiveStagesGameEndsAtTheTitle) {
    // "5 Stages" at "強い" (Space in frames 30 and 45); player 1 walks off the stage
    // until his stocks are gone. Space, long after, leaves the end-of-game screen.
    FlowRun run("lost");
    constexpr uint32_t space = 2500;
    run.Play(Join({Hold("space", 30, 31), Hold("space", 45, 46), Hold("z", 100, space - 100), Hold("space", space, space + 1)}),
             Every(4, 100, space + Wipe5Frames + 8));
    const uint32_t end = FirstDump(run, 100, [](const StateJson& j) { return j["Screen"] == "EndOfGame"; });
    ASSERT_NE(end, 0u) << "the lost game reached the end-of-game screen";
    EXPECT_EQ(run.At(end)["GameMode"], ModeFiveStages);
    EXPECT_EQ(run.At(end)["StageNumber"], 1);
    EXPECT_EQ(run.At(end)["Players"][0]["Stocks"], 0);
    EXPECT_EQ(run.ScreenAt(space), "EndOfGame") << "it waits for Space";
    const uint32_t title = FirstDump(run, space, [](const StateJson& j) { return j["Screen"] == "Title"; });
    ASSERT_NE(title, 0u);
    EXPECT_LE(title, space + Wipe5Frames + 4) << "Space, the wipe, then the title";
    EXPECT_EQ(run.At(title)["GameMode"], 0) << "the cursor on 5 Stages";
    EXPECT_EQ(run.At(title)["MenuGotitleEnabled"], 0);
    EXPECT_EQ(run.At(title)["TotalScore"], 0);
    const int32_t defaults[3] = {135, 84, 33};
    for (int r = 0; r < 3; ++r) EXPECT_EQ(run.Game.G().HighScores.HighScorePoints[0][r], defaults[r]) << "a score of 0 is not ranked";
}

}  // namespace
