/*
 * Tests how BuildStage turns the layout number in a GameState into segments, side walls and start
 * places, and how it resets the fighters. Each test starts from a default state, sets fields such
 * as StageLayout or GameMode, builds, and holds the result against general rules, sampled values
 * or an earlier build. What was in the state beforehand matters too, so the tests often dirty it
 * first to show what a build overwrites and what it leaves. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "state/game_state.h"
#include "stages/stages.h"

namespace {

std::unique_ptr<GameState> FreshState() {
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    return g;
}

// Compares all MaxSegments entries, so a difference in an unused entry fails as well. Players are
// compared by start place alone, and StageLayout is not looked at. The ASSERT leaves just this
// function: after a count mismatch the caller still runs on.
void ExpectSameStage(const GameState& a, const GameState& b) {
    ASSERT_EQ(a.SegmentCount, b.SegmentCount);
    EXPECT_EQ(a.SideWalls, b.SideWalls);
    for (int s = 0; s < MaxSegments; ++s) {
        EXPECT_EQ(a.Segments[s].Left, b.Segments[s].Left) << s;
        EXPECT_EQ(a.Segments[s].Top, b.Segments[s].Top) << s;
        EXPECT_EQ(a.Segments[s].Width, b.Segments[s].Width) << s;
        EXPECT_EQ(a.Segments[s].Height, b.Segments[s].Height) << s;
        EXPECT_EQ(a.Segments[s].SlideSpeed, b.Segments[s].SlideSpeed) << s;
        EXPECT_EQ(a.Segments[s].Movable, b.Segments[s].Movable) << s;
    }
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(a.Players[p].StartX, b.Players[p].StartX);
        EXPECT_EQ(a.Players[p].StartY, b.Players[p].StartY);
        EXPECT_EQ(a.Players[p].StartSegment, b.Players[p].StartSegment);
    }
}

std::unique_ptr<GameState> BuiltLayout(int layout) {
    auto g = FreshState();
    // Leftovers of a bigger stage must not survive in the unused entries.
    g->StageLayout = 3;
    BuildStage(*g);
    // Layout 3 has five segments, so entry 4 is its last. A smaller layout leaves that entry
    // unused and must clear it; one with five or more must overwrite its speed.
    g->Segments[4].SlideSpeed = 2;
    g->StageLayout = static_cast<uint8_t>(layout);
    BuildStage(*g);
    return g;
}

// What every layout keeps to, whatever its floors and walls.
TEST(StageLayouts, EveryLayoutIsFloorsAndWallsTheFightersStartOn) {
    for (int layout = 0; layout < LayoutCount; ++layout) {
        SCOPED_TRACE(layout);
        auto g = BuiltLayout(layout);
        // Both bounds are ASSERTs because the count steers the loop and the index checks below; a
        // failure ends the whole test, later layouts included.
        ASSERT_GE(g->SegmentCount, 1);
        ASSERT_LE(g->SegmentCount, MaxSegments);
        EXPECT_EQ(g->Segments[0].Height, 1) << "the first segment is a floor";
        bool wallLeft = false, wallRight = false;
        for (int s = 0; s < MaxSegments; ++s) {
            const StageSegment& seg = g->Segments[s];
            EXPECT_EQ(seg.SlideSpeed, 0) << "segment " << s;
            if (s >= g->SegmentCount) {
                EXPECT_TRUE(seg.Left == 0 && seg.Top == 0 && seg.Width == 0 && seg.Height == 0 && seg.Movable == 0)
                    << "unused segment " << s;
                continue;
            }
            // The shape alone tells the kind: a floor is 1 high, a wall 1 wide. Layout 0's 200 by
            // 1 segment is a floor, layout 1's 1 by 400 one a wall.
            const bool floor = seg.Height == 1, wall = seg.Width == 1;
            EXPECT_TRUE(floor || wall) << "segment " << s;
            EXPECT_TRUE(seg.Movable == 0 || wall) << "only walls are pushed: segment " << s;
            EXPECT_TRUE(!floor || (seg.Left >= -5 && seg.Left + seg.Width <= 305)) << "floor " << s << " in the field";
            if (wall && seg.Left < 0) wallLeft = true;
            if (wall && seg.Left > 300) wallRight = true;
        }
        // Holds in both directions: SideWalls is 1 exactly when a wall stands beyond each side. A
        // layout with a wall outside one side alone must not set it.
        EXPECT_EQ(g->SideWalls == 1, wallLeft && wallRight) << "closed stages have walls outside both sides";
        const PlayerRecord& f0 = g->Players[0];
        const PlayerRecord& f1 = g->Players[1];
        EXPECT_LT(f0.StartX, f1.StartX) << "player 1 starts on the left";
        // Each start stands on (or one pixel over) a floor that covers it.
        for (const PlayerRecord* f : {&f0, &f1}) {
            // Checked before it is used as an index. StartSegment counts from 0, unlike Ground,
            // which keeps 0 for the air.
            ASSERT_LT(f->StartSegment, g->SegmentCount);
            const StageSegment& floor = g->Segments[f->StartSegment];
            EXPECT_EQ(floor.Height, 1);
            // Y is the fighter's centre, 8 above the floor when standing. In layout 0 the floor's
            // Top is 150, so a StartY of 142 stands on it and 141 is one pixel over.
            EXPECT_TRUE(floor.Top - 8 == f->StartY || floor.Top - 9 == f->StartY);
            EXPECT_TRUE(f->StartX >= floor.Left && f->StartX <= floor.Left + floor.Width);
        }
    }
}

// A few points of the level design, where a slip in the table would show.
TEST(StageLayouts, AFewLayoutsAsDesigned) {
    struct Case {
        int Layout;
        int SegmentCount, SideWalls;
        StageSegment Probe;  // one of the layout's segments
        int ProbeIndex;
        int16_t Start1X, Start1Y;
        uint8_t Start1Segment;
    } cases[] = {
        {0, 1, 0, {.Left = 50, .Top = 150, .Width = 200, .Height = 1}, 0, 225, 142, 0},
        {1, 3, 1, {.Left = 305, .Top = -200, .Width = 1, .Height = 400}, 2, 225, 142, 0},
        {3, 5, 0, {.Left = 200, .Top = 10, .Width = 1, .Height = 20}, 4, 225, 142, 0},
        {5, 5, 0, {.Left = 150, .Top = 0, .Width = 1, .Height = 50, .Movable = 1}, 3, 225, 91, 2},
        {8, 4, 0, {.Left = 125, .Top = 70, .Width = 50, .Height = 1}, 3, 225, 162, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Layout);
        auto g = BuiltLayout(c.Layout);
        EXPECT_EQ(g->SegmentCount, c.SegmentCount);
        EXPECT_EQ(g->SideWalls, c.SideWalls);
        const StageSegment& seg = g->Segments[c.ProbeIndex];
        EXPECT_EQ(seg.Left, c.Probe.Left);
        EXPECT_EQ(seg.Top, c.Probe.Top);
        EXPECT_EQ(seg.Width, c.Probe.Width);
        EXPECT_EQ(seg.Height, c.Probe.Height);
        // A field left out of a Probe is 0, so the four cases without Movable also check that
        // their segment cannot be pushed.
        EXPECT_EQ(seg.Movable, c.Probe.Movable);
        // Start1 belongs to the fighter at index 1, the second player, not to player 1.
        EXPECT_EQ(g->Players[1].StartX, c.Start1X);
        EXPECT_EQ(g->Players[1].StartY, c.Start1Y);
        EXPECT_EQ(g->Players[1].StartSegment, c.Start1Segment);
    }
}

TEST(StageBuild, TwiceGivesTheSameStageAndRestoresAPushedWall) {
    for (int layout = 0; layout < LayoutCount; ++layout) {
        SCOPED_TRACE(layout);
        auto a = FreshState();
        a->StageLayout = static_cast<uint8_t>(layout);
        BuildStage(*a);
        // A full copy, so that a stays as the untouched reference while b is disturbed and
        // rebuilt.
        auto b = std::make_unique<GameState>(*a);
        // A match pushes walls about; the next build puts them back.
        for (int s = 0; s < b->SegmentCount; ++s) {
            // Moves floors as well as walls, further than rounding could hide, so a build that put
            // back just the movable walls would fail too.
            b->Segments[s].Left = static_cast<int16_t>(b->Segments[s].Left + 37);
            b->Segments[s].SlideSpeed = -1.5f;
        }
        b->Players[0].StartX = 1;
        BuildStage(*b);
        ExpectSameStage(*a, *b);
    }
}

// Fills the fighters with values that differ from what a build should leave, so that each check
// tells a reset field from a kept one. X and Y must survive, as must the three fields checked
// last; speed, trail, timers, actions and points must not.
TEST(StageBuild, ResetsTheFightersButNotTheirPlace) {
    auto g = FreshState();
    g->GameMode = ModeSingleGame;
    g->StockSetting = 4;
    g->StageLayout = 5;
    for (PlayerRecord& f : g->Players) {
        f.X = 12.5f;
        f.Y = 300;
        f.VX = 3;
        f.VY = -2;
        f.TrailX[3] = 40;
        f.TrailY[9] = 41;
        f.SpawnTimer = 7;
        f.DashTimer = 399;
        f.Ground = 0;
        f.Action = 5;
        f.PrevAction = 4;
        f.HasCollided = 1;
        f.Points = 5000;
        f.Stocks = 1;
        f.StunTimer = 9;
        f.ComMode = 3;
        f.NearEdgeDX = 33;
    }
    BuildStage(*g);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const PlayerRecord& f = g->Players[p];
        for (int k = 0; k < 10; ++k) {
            // All ten trail points are checked although just two were dirtied; -10 lies outside
            // the field.
            EXPECT_EQ(f.TrailX[k], -10);
            EXPECT_EQ(f.TrailY[k], -10);
        }
        EXPECT_EQ(f.X, 12.5f);
        EXPECT_EQ(f.Y, 300);
        EXPECT_EQ(f.VX, 0);
        EXPECT_EQ(f.VY, 0);
        EXPECT_EQ(f.SpawnTimer, 100);
        EXPECT_EQ(f.DashTimer, 150);
        // Ground is the segment index plus one: fighter 0 starts on segment 1 and gets 2, fighter
        // 1 on segment 2 and gets 3.
        EXPECT_EQ(f.Ground, p + 2);  // layout 5 starts on floors 1 and 2
        EXPECT_EQ(f.Action, 0);
        EXPECT_EQ(f.PrevAction, 0);
        EXPECT_EQ(f.HasCollided, 0);
        EXPECT_EQ(f.Points, 0);
        // Comes from StockSetting, since the mode is Single Game; the 1 set above is not carried
        // over.
        EXPECT_EQ(f.Stocks, 4);
        EXPECT_EQ(f.StunTimer, 9);
        EXPECT_EQ(f.ComMode, 3);
        EXPECT_EQ(f.NearEdgeDX, 33);
    }
}

// In Five Stocks the first fighter keeps his stocks and gains one, so 4 becomes 5 and 0 becomes 1.
// In the other modes listed he gets StockSetting, here 3, whatever he had. The second fighter gets
// StockSetting in all of them, so his 8 never survives.
TEST(StageBuild, FiveStocksCarriesPlayerOnesStocksOver) {
    struct Case {
        uint8_t mode, stocks0Before, stocks0After, stocks1After;
    } cases[] = {
        {ModeFiveStocks, 4, 5, 3},
        {ModeFiveStocks, 0, 1, 3},
        {ModeFiveStocks, 255, 255, 3},  // stops at the byte's limit
        {ModeFiveStages, 9, 3, 3},
        {ModeSingleGame, 9, 3, 3},
        {ModeOvertime, 9, 3, 3},
    };
    for (const Case& c : cases) {
        auto g = FreshState();
        g->GameMode = c.mode;
        g->StockSetting = 3;
        g->Players[0].Stocks = c.stocks0Before;
        g->Players[1].Stocks = 8;
        BuildStage(*g);
        // The casts make the message print numbers; a uint8_t would go out as a character.
        EXPECT_EQ(g->Players[0].Stocks, c.stocks0After) << "mode " << int(c.mode) << " from " << int(c.stocks0Before);
        EXPECT_EQ(g->Players[1].Stocks, c.stocks1After) << "mode " << int(c.mode);
    }
}

// LayoutCount is the first number past the valid ones, which run from 0 to LayoutCount - 1.
// Building with it must leave layout 7's segments and start places standing, yet still reset the
// fighters.
TEST(StageBuild, UnknownLayoutKeepsTheStageButStillResets) {
    auto g = FreshState();
    g->StageLayout = 7;
    BuildStage(*g);
    auto before = std::make_unique<GameState>(*g);
    g->StageLayout = LayoutCount;
    // Dirtied after the copy was taken, so the last two checks can pass only if the second build
    // did the reset.
    g->Players[0].DashTimer = 3;
    g->Players[1].Points = 77;
    BuildStage(*g);
    ExpectSameStage(*before, *g);
    EXPECT_EQ(g->Players[0].DashTimer, 150);
    EXPECT_EQ(g->Players[1].Points, 0);
}

}  // namespace
