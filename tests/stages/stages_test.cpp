#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "state/game_state.h"
#include "stages/stages.h"

namespace {

struct SegmentRow {
    int Left, Top, Width, Height, Movable;
};

struct LayoutCase {
    int SideWalls;
    std::vector<SegmentRow> Segments;
    int Start0X, Start0Y, Start0Segment, Start1X, Start1Y, Start1Segment;
};

// The nine layouts as the level design gives them.
const LayoutCase Expected[9] = {
    {0, {{50, 150, 200, 1, 0}}, 75, 142, 0, 225, 142, 0},
    {1, {{50, 150, 200, 1, 0}, {-5, -200, 1, 400, 0}, {305, -200, 1, 400, 0}}, 75, 142, 0, 225, 142, 0},
    {0, {{50, 150, 60, 1, 0}, {190, 150, 60, 1, 0}}, 75, 142, 0, 225, 142, 1},
    {0,
     {{50, 150, 200, 1, 0}, {50, 100, 1, 20, 0}, {250, 100, 1, 20, 0}, {100, 10, 1, 20, 0}, {200, 10, 1, 20, 0}},
     75, 142, 0, 225, 142, 0},
    {1, {{-5, 150, 100, 1, 0}, {205, 150, 100, 1, 0}, {-5, -200, 1, 400, 0}, {305, -200, 1, 400, 0}},
     50, 142, 0, 250, 142, 1},
    {0,
     {{50, 150, 200, 1, 0}, {50, 100, 50, 1, 0}, {200, 100, 50, 1, 0}, {150, 0, 1, 50, 1}, {150, 50, 1, 50, 0}},
     75, 91, 1, 225, 91, 2},
    {0, {{100, 180, 100, 1, 0}, {30, 130, 80, 1, 0}, {200, 130, 80, 1, 0}, {150, -50, 1, 40, 1}},
     75, 122, 1, 225, 122, 2},
    {0, {{50, 150, 200, 1, 0}, {50, 140, 40, 1, 0}, {210, 140, 40, 1, 0}, {150, 50, 1, 50, 1}},
     70, 131, 1, 230, 131, 2},
    {0, {{50, 170, 200, 1, 0}, {50, 120, 50, 1, 0}, {200, 120, 50, 1, 0}, {125, 70, 50, 1, 0}},
     75, 162, 0, 225, 162, 0},
};

std::unique_ptr<GameState> FreshState() {
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    return g;
}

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

TEST(StageLayouts, EveryLayoutAsTabled) {
    for (int layout = 0; layout < 9; ++layout) {
        SCOPED_TRACE(layout);
        auto g = FreshState();
        // Leftovers of a bigger stage must not survive in the unused entries.
        g->StageLayout = 3;
        BuildStage(*g);
        g->Segments[4].SlideSpeed = 2;
        g->StageLayout = static_cast<uint8_t>(layout);
        BuildStage(*g);
        const LayoutCase& e = Expected[layout];
        EXPECT_EQ(g->SideWalls, e.SideWalls);
        ASSERT_EQ(g->SegmentCount, e.Segments.size());
        for (int s = 0; s < MaxSegments; ++s) {
            const StageSegment& seg = g->Segments[s];
            const SegmentRow row = s < static_cast<int>(e.Segments.size()) ? e.Segments[s] : SegmentRow{};
            EXPECT_EQ(seg.Left, row.Left) << "segment " << s;
            EXPECT_EQ(seg.Top, row.Top) << "segment " << s;
            EXPECT_EQ(seg.Width, row.Width) << "segment " << s;
            EXPECT_EQ(seg.Height, row.Height) << "segment " << s;
            EXPECT_EQ(seg.Movable, row.Movable) << "segment " << s;
            EXPECT_EQ(seg.SlideSpeed, 0) << "segment " << s;
            if (s < g->SegmentCount) {
                EXPECT_TRUE(seg.Width == 1 || seg.Height == 1) << "segment " << s;
            }
        }
        const PlayerRecord& f0 = g->Players[0];
        const PlayerRecord& f1 = g->Players[1];
        EXPECT_EQ(f0.StartX, e.Start0X);
        EXPECT_EQ(f0.StartY, e.Start0Y);
        EXPECT_EQ(f0.StartSegment, e.Start0Segment);
        EXPECT_EQ(f1.StartX, e.Start1X);
        EXPECT_EQ(f1.StartY, e.Start1Y);
        EXPECT_EQ(f1.StartSegment, e.Start1Segment);
        // Each start stands on (or one pixel over) a floor that covers it.
        for (const PlayerRecord* f : {&f0, &f1}) {
            const StageSegment& floor = g->Segments[f->StartSegment];
            EXPECT_EQ(floor.Height, 1);
            EXPECT_TRUE(floor.Top - 8 == f->StartY || floor.Top - 9 == f->StartY);
            EXPECT_TRUE(f->StartX >= floor.Left && f->StartX <= floor.Left + floor.Width);
        }
    }
}

TEST(StageBuild, TwiceGivesTheSameStageAndRestoresAPushedWall) {
    for (int layout = 0; layout < 9; ++layout) {
        SCOPED_TRACE(layout);
        auto a = FreshState();
        a->StageLayout = static_cast<uint8_t>(layout);
        BuildStage(*a);
        auto b = std::make_unique<GameState>(*a);
        // A match pushes walls about; the next build puts them back.
        for (int s = 0; s < b->SegmentCount; ++s) {
            b->Segments[s].Left = static_cast<int16_t>(b->Segments[s].Left + 37);
            b->Segments[s].SlideSpeed = -1.5f;
        }
        b->Players[0].StartX = 1;
        BuildStage(*b);
        ExpectSameStage(*a, *b);
    }
}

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
            EXPECT_EQ(f.TrailX[k], -10);
            EXPECT_EQ(f.TrailY[k], -10);
        }
        EXPECT_EQ(f.X, 12.5f);
        EXPECT_EQ(f.Y, 300);
        EXPECT_EQ(f.VX, 0);
        EXPECT_EQ(f.VY, 0);
        EXPECT_EQ(f.SpawnTimer, 100);
        EXPECT_EQ(f.DashTimer, 150);
        EXPECT_EQ(f.Ground, p + 2);  // layout 5 starts on floors 1 and 2
        EXPECT_EQ(f.Action, 0);
        EXPECT_EQ(f.PrevAction, 0);
        EXPECT_EQ(f.HasCollided, 0);
        EXPECT_EQ(f.Points, 0);
        EXPECT_EQ(f.Stocks, 4);
        EXPECT_EQ(f.StunTimer, 9);
        EXPECT_EQ(f.ComMode, 3);
        EXPECT_EQ(f.NearEdgeDX, 33);
    }
}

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
        EXPECT_EQ(g->Players[0].Stocks, c.stocks0After) << "mode " << int(c.mode) << " from " << int(c.stocks0Before);
        EXPECT_EQ(g->Players[1].Stocks, c.stocks1After) << "mode " << int(c.mode);
    }
}

TEST(StageBuild, UnknownLayoutKeepsTheStageButStillResets) {
    auto g = FreshState();
    g->StageLayout = 7;
    BuildStage(*g);
    auto before = std::make_unique<GameState>(*g);
    g->StageLayout = LayoutCount;
    g->Players[0].DashTimer = 3;
    g->Players[1].Points = 77;
    BuildStage(*g);
    ExpectSameStage(*before, *g);
    EXPECT_EQ(g->Players[0].DashTimer, 150);
    EXPECT_EQ(g->Players[1].Points, 0);
}

}  // namespace
