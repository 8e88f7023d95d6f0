// Set-ups the drawing benchmarks share.
#pragma once

#include <memory>
#include <string>

#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "hosts/desktop/fonts.h"
#include "screens/screens.h"

// A window drawn with the system's glyphs, PicBack set as start-up sets it.
inline std::unique_ptr<GlyphSource> SetUpBenchWindow(Form1& w, Platform* os = nullptr) {
    std::string warning;
    std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource(warning);
    InitForm(w, os, glyphs.get());
    w.Pics.PicBack.BackColor = RGB(250, 250, 250);
    w.Pics.PicBack.FontBold = true;
    w.Pics.PicBack.Fill = FillStyle::Solid;
    return glyphs;
}

// Everything on at once on a stage already built: both fighters entering above the top
// edge (bodies, labels, arrows), points texts, "Dash OK!", both wall impacts and all 30
// rings.
inline void MakeMatchBusy(GameState& g) {
    g.FramesLeft = 4567;
    for (int p = 0; p < 2; ++p) {
        PlayerRecord& f = g.Players[p];
        f.X = static_cast<float>(90 + 120 * p);
        f.Y = -4;
        for (int k = 0; k < 10; ++k) {
            f.TrailX[k] = f.X - 3.5f * k;
            f.TrailY[k] = f.Y + 6.0f * k;
        }
        f.SpawnTimer = 50;
        f.Stocks = 3;
        f.PointsDelta = static_cast<int16_t>(p == 0 ? 25 : -25);
        f.PointsDeltaTimer = 60;
        f.DashTimer = 80;
        g.WallImpacts[p] = WallImpact{static_cast<uint8_t>(p % g.SegmentCount), 6, 25};
    }
    for (int i = 0; i < 30; ++i)
        g.ImpactCircles[i] =
            ImpactCircle{static_cast<float>(60 + 90 * (i / 10)), 110, 45, i < 10 ? 6.0f : 3.0f, 20, 0};
}

// A headless window with the system's glyphs and a records-filled title behind it.
struct ScreensBenchWindow {
    HeadlessPlatform Os;
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    std::unique_ptr<GlyphSource> Glyphs = SetUpBenchWindow(*W, &Os);

    ScreensBenchWindow() {
        SetDefaultGameState(*G);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r) {
                G->HighScores.HighScorePoints[c][r] = 30000 - 10000 * r;
                G->HighScores.HighScoreStages[c][r] = static_cast<int16_t>(6 - r);
            }
        DrawTitleScreen(*G, W->Pics, 0, 0, 0);  // warms the glyph cache
    }
};
