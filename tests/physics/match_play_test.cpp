// Whole match frames through the match loop's own steps, and one headless run with keys.
#include <gtest/gtest.h>

#include <memory>

#include "game/match.h"
#include "game/match_loop.h"
#include "game/script.h"
#include "support/test_support.h"

namespace {

void SetManVsManSettings(GameState& g) {
    SetDefaultGameState(g);
    g.GameMode = ModeSingleGame;
    g.StageLayout = 0;
    g.TimeLimit = 120;
    g.StockSetting = 6;
    g.PlayMode = 1;
}

void StartManVsMan(GameState& g) {
    SetManVsManSettings(g);
    SetUpMatch(g);
}

void Frame(GameState& g, MatchLocals& m, uint8_t action0, uint8_t action1 = 0) {
    CountDownMatchClock(g);
    g.Players[0].Action = action0;
    g.Players[1].Action = action1;
    SimulateMatchFrame(g, m);
}

TEST(MatchPlay, StartSignalPlacesBothFightersAndUsesAStock) {
    auto g = std::make_unique<GameState>();
    StartManVsMan(*g);
    MatchLocals m;
    // A fresh game: X and Y are 0, off the start floor, so fighter 0 falls through
    // everything while "Ready..." shows.
    for (int frame = 1; frame <= 119; ++frame) Frame(*g, m, 0);
    EXPECT_EQ(g->StartCountdown, 101);
    EXPECT_EQ(g->Players[0].Ground, 0);
    EXPECT_GT(g->Players[0].Y, 320);
    EXPECT_EQ(g->Players[0].Stocks, 6);
    EXPECT_EQ(g->Players[0].NearEdge, 255) << "no look-ahead before the start signal";
    Frame(*g, m, 0);
    for (int p = 0; p < 2; ++p) {
        const PlayerRecord& f = g->Players[p];
        EXPECT_EQ(f.Stocks, 5);
        EXPECT_EQ(f.X, p == 0 ? 75 : 225);
        EXPECT_EQ(f.Y, 142);
        EXPECT_EQ(f.Ground, 1);
        EXPECT_EQ(f.DashTimer, 300);
        EXPECT_EQ(f.SpawnTimer, 100);
        EXPECT_EQ(f.PointsDeltaTimer, 0) << "no loss is shown at the start";
        EXPECT_EQ(f.PointsDelta, 0);
    }
    EXPECT_TRUE(MatchGoesOn(*g));
}

TEST(MatchPlay, WalkingOffTheStageCostsAStockAndReenters) {
    auto g = std::make_unique<GameState>();
    StartManVsMan(*g);
    MatchLocals m;
    for (int frame = 1; frame <= 120; ++frame) Frame(*g, m, 0);
    g->Players[0].Points = 1000;
    int frames = 0;
    while (g->Players[0].Stocks == 5 && frames < 1000) {
        Frame(*g, m, 1);  // hold left
        ++frames;
    }
    const PlayerRecord& f = g->Players[0];
    ASSERT_EQ(f.Stocks, 4) << "fell out after " << frames << " frames";
    // 21 frames to walk past x 50, one more standing still in the air, 77 to fall to y 320.
    EXPECT_EQ(frames, 99);
    EXPECT_EQ(f.X, 75);
    EXPECT_EQ(f.Y, 142);
    EXPECT_EQ(f.VX, 0);
    EXPECT_EQ(f.Ground, 1);
    EXPECT_EQ(f.DashTimer, 300);
    EXPECT_EQ(f.PointsDelta, -750);
    EXPECT_EQ(f.Points, 250);
    EXPECT_EQ(f.PointsDeltaTimer, 100);
    EXPECT_EQ(g->ImpactCircles[10].CenterX, 75);
    EXPECT_EQ(g->Players[1].Stocks, 5);
    EXPECT_EQ(g->Players[1].X, 225);
    // Standing on again: the next frame pins it to the floor.
    Frame(*g, m, 0);
    EXPECT_EQ(f.Ground, 1);
    EXPECT_EQ(f.Y, 142);
    EXPECT_EQ(f.SpawnTimer, 99);
}

TEST(MatchPlay, RammingScoresThroughTheWholeFrame) {
    auto g = std::make_unique<GameState>();
    StartManVsMan(*g);
    MatchLocals m;
    for (int frame = 1; frame <= 120; ++frame) Frame(*g, m, 0);
    // Fighter 0 walks into the standing fighter 1 once the entry protection is over.
    int frames = 0;
    while (g->Players[0].HasCollided == 0 && frames < 300) {
        Frame(*g, m, frames < 60 ? 0 : 2);
        ++frames;
    }
    ASSERT_EQ(g->Players[0].HasCollided, 1);
    EXPECT_GT(g->Players[0].PointsDelta, 0);
    EXPECT_EQ(g->Players[0].Points, g->Players[0].PointsDelta);
    EXPECT_EQ(g->Players[1].StunTimer, 10 + 10 * g->Players[1].ComStrength);
    EXPECT_GT(g->Players[1].VX, g->Players[0].VX) << "the standing fighter flies off faster";
}

TEST(MatchPlay, HeadlessKeysWalkFighterZeroOffTheStage) {
    HeadlessGame game;
    GameState& g = game.G();
    SetManVsManSettings(g);
    Script s;
    std::string error;
    // Z held from the first frame after the start signal; it falls out in frame 219 and
    // the window closes at wait 300, before the second fall.
    ASSERT_TRUE(ParseScript("121 down z\n300 close\n", s, error)) << error;
    game.W().Host.Playback = &s;
    EXPECT_EQ(RunMatch(g, game.W()), Screen::Quit);
    EXPECT_EQ(g.Players[0].Stocks, 4);
    EXPECT_EQ(g.Players[1].Stocks, 5);
    EXPECT_EQ(g.Players[1].X, 225);
    EXPECT_LT(g.Players[0].X, 75) << "walking left again after the re-entry";
    // The loss shows from the re-entry on, counted down with the entry protection.
    EXPECT_EQ(g.Players[0].PointsDelta, 0);
    EXPECT_EQ(g.Players[0].SpawnTimer, 20);
    EXPECT_EQ(g.Players[0].PointsDeltaTimer, g.Players[0].SpawnTimer);
}

}  // namespace
