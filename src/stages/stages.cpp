#include "stages/stages.h"

#include <cstdint>

#include "state/game_state.h"

namespace {

struct SegmentRow {
    int16_t Left, Top, Width, Height;
    uint8_t Movable;
};

struct StartRow {
    int16_t X, Y;
    uint8_t Segment;
};

struct LayoutRow {
    uint8_t SideWalls;
    uint8_t Count;
    SegmentRow Segments[5];
    StartRow Starts[2];
};

// Floors have Height 1, walls Width 1. Layouts 1 and 4 are closed by tall walls outside
// the field; layout 6's pushable wall hangs above the visible field.
constexpr LayoutRow Layouts[] = {
    {0, 1, {{50, 150, 200, 1, 0}}, {{75, 142, 0}, {225, 142, 0}}},
    {1, 3, {{50, 150, 200, 1, 0}, {-5, -200, 1, 400, 0}, {305, -200, 1, 400, 0}}, {{75, 142, 0}, {225, 142, 0}}},
    {0, 2, {{50, 150, 60, 1, 0}, {190, 150, 60, 1, 0}}, {{75, 142, 0}, {225, 142, 1}}},
    {0, 5,
     {{50, 150, 200, 1, 0}, {50, 100, 1, 20, 0}, {250, 100, 1, 20, 0}, {100, 10, 1, 20, 0}, {200, 10, 1, 20, 0}},
     {{75, 142, 0}, {225, 142, 0}}},
    {1, 4, {{-5, 150, 100, 1, 0}, {205, 150, 100, 1, 0}, {-5, -200, 1, 400, 0}, {305, -200, 1, 400, 0}},
     {{50, 142, 0}, {250, 142, 1}}},
    {0, 5,
     {{50, 150, 200, 1, 0}, {50, 100, 50, 1, 0}, {200, 100, 50, 1, 0}, {150, 0, 1, 50, 1}, {150, 50, 1, 50, 0}},
     {{75, 91, 1}, {225, 91, 2}}},
    {0, 4, {{100, 180, 100, 1, 0}, {30, 130, 80, 1, 0}, {200, 130, 80, 1, 0}, {150, -50, 1, 40, 1}},
     {{75, 122, 1}, {225, 122, 2}}},
    {0, 4, {{50, 150, 200, 1, 0}, {50, 140, 40, 1, 0}, {210, 140, 40, 1, 0}, {150, 50, 1, 50, 1}},
     {{70, 131, 1}, {230, 131, 2}}},
    {0, 4, {{50, 170, 200, 1, 0}, {50, 120, 50, 1, 0}, {200, 120, 50, 1, 0}, {125, 70, 50, 1, 0}},
     {{75, 162, 0}, {225, 162, 0}}},
};
static_assert(sizeof(Layouts) / sizeof(Layouts[0]) == LayoutCount);

}  // namespace

void BuildStage(GameState& g) {
    for (PlayerRecord& f : g.Players)
        for (int k = 0; k < 10; ++k) {
            f.TrailX[k] = -10;
            f.TrailY[k] = -10;
        }

    // Another layout number leaves the stage and the start values as they were.
    if (g.StageLayout < LayoutCount) {
        const LayoutRow& layout = Layouts[g.StageLayout];
        g.SideWalls = layout.SideWalls;
        g.SegmentCount = layout.Count;
        for (StageSegment& seg : g.Segments) seg = StageSegment{};
        for (int p = 0; p < 2; ++p) {
            g.Players[p].StartX = layout.Starts[p].X;
            g.Players[p].StartY = layout.Starts[p].Y;
            g.Players[p].StartSegment = layout.Starts[p].Segment;
        }
        for (int s = 0; s < layout.Count; ++s) {
            const SegmentRow& row = layout.Segments[s];
            StageSegment& seg = g.Segments[s];
            seg.Left = row.Left;
            seg.Top = row.Top;
            seg.Width = row.Width;
            seg.Height = row.Height;
            seg.Movable = row.Movable;
        }
    }

    // X and Y stay as they are: the fighters are placed only at the start signal.
    for (int p = 0; p < 2; ++p) {
        PlayerRecord& f = g.Players[p];
        f.SpawnTimer = 100;
        f.DashTimer = 150;
        f.VX = 0;
        f.VY = 0;
        f.Ground = static_cast<uint8_t>(f.StartSegment + 1);
        if (p == 0 && g.GameMode == ModeFiveStocks) {
            // A very long 5 Stocks run stops at the byte's limit instead of wrapping to 0.
            if (f.Stocks < 255) ++f.Stocks;
        } else {
            f.Stocks = g.StockSetting;
        }
        f.PrevAction = ActionNone;
        f.Action = ActionNone;
        f.HasCollided = 0;
        f.Points = 0;
    }
}
