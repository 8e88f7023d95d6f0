/*
 * Turns match state into text, gauges and markers on PicBack. The Format functions build the
 * strings, and the draw functions choose position and colour from the current timer values. The
 * state is const here, so fades and slides advance only as the timers change between calls. Labels
 * near a fighter are repeated at the wrap offsets, while the points text and gauges have fixed
 * screen places.
 */
#include "render/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/pictures.h"
#include "state/game_state.h"
#include "render/shared_drawing.h"
#include "screens/text.h"

namespace {

constexpr uint8_t LabelSize = 10;
constexpr uint8_t ArrowSize = 12;
constexpr double PointsTextY = 174;
constexpr int16_t DashReady = 100;  // DashTimer at or below which a dash may start again
constexpr int16_t RedTimeBelow = 300;

}  // namespace

std::string FormatTimeText(int16_t framesLeft) {
    const int seconds = framesLeft / 60;
    // The remainder is at most 59, and 59 * 1.667 floors to 98, so two digits suffice: 7199 frames
    // give "TIME 119.98".
    const int hundredths = static_cast<int>(std::floor((framesLeft % 60) * 1.667));
    char text[32];
    std::snprintf(text, sizeof text, "TIME %03d.%02d", seconds, hundredths);
    return text;
}

std::string FormatPointsText(int16_t pointsDelta) {
    // Appended rather than "+" + to_string(...), which GCC 12 at -O3 wrongly flags (-Wrestrict).
    std::string text = pointsDelta > 0 ? "+" : "";
    text += std::to_string(pointsDelta);
    text += " pts.";
    return text;
}

std::string FormatRestText(uint8_t stocks) { return "Rest:" + std::to_string(stocks); }

void DrawFighterLabels(const GameState& g, Pictures& pics, int p) {
    const PlayerRecord& f = g.Players[p];
    if (f.SpawnTimer != 0) {
        // As SpawnTimer falls from 100 to 38, v climbs from 0 to 248, then stops at 250, so the
        // label pales from the fighter's colour to near white.
        const double v = std::min((50 - f.SpawnTimer / 2.0) * 8, 250.0);
        const std::string rest = FormatRestText(f.Stocks);
        for (double o : CopiesFromHere)
            PrintOnBack(pics, rest, f.X - 20.0 + o, f.Y - 22.0, FighterShade(p, v, v, 250), LabelSize);
    }
    if (f.PointsDeltaTimer != 0) {
        const double t = f.PointsDeltaTimer;
        const double v = std::min((100 - t) * 4, 250.0);
        // The texts slide inwards as the timer runs down: from 100 to 0, fighter 0's x goes from 5
        // to 55 and fighter 1's from 230 to 180.
        const double x = std::floor(p == 0 ? 55 - t / 2 : 180 + t / 2);
        PrintOnBack(pics, FormatPointsText(f.PointsDelta), x, PointsTextY, FighterShade(p, v, v, 250), LabelSize);
    }
    if (f.Y < -3) {
        const Colour pale = FighterShade(p, 200, 200, 255);
        const Colour full = FighterShade(p, 0, 0, 255);
        for (double o : CopiesFromHere) {
            PrintOnBack(pics, "↑", f.X - 5.0 + o, 0, pale, ArrowSize);
            PrintOnBack(pics, "↑", f.X - 7.0 + o, 0, pale, ArrowSize);
            // Drawn last so the full colour lies over the pale copies one pixel to either side.
            PrintOnBack(pics, "↑", f.X - 6.0 + o, 0, full, ArrowSize);
        }
    }
}

void DrawHud(const GameState& g, Pictures& pics) {
    // The bar is empty from 200 down, but "Dash OK!" waits for 100, so at 150 neither shows. A
    // timer of 300 gives 50 pixels.
    const double gauge0 = std::max(g.Players[0].DashTimer / 2.0 - 100, 0.0);
    const double gauge1 = std::max(g.Players[1].DashTimer / 2.0 - 100, 0.0);
    DrawFilledBox(pics.PicBack, 10, 190, 10 + gauge0, 195, RGB(0, 0, 255));
    DrawFilledBox(pics.PicBack, 290, 190, 290 - gauge1, 195, RGB(255, 0, 0));
    if (g.Players[0].DashTimer <= DashReady) PrintOnBack(pics, "Dash OK!", 12, 187, RGB(0, 0, 255), LabelSize);
    if (g.Players[1].DashTimer <= DashReady) PrintOnBack(pics, "Dash OK!", 230, 187, RGB(255, 0, 0), LabelSize);
    const Colour timeColour = g.FramesLeft < RedTimeBelow ? RGB(250, 0, 0) : Black;
    PrintOnBack(pics, FormatTimeText(g.FramesLeft), 110, 3, timeColour, LabelSize);
}
