/*
 * Each word is blended onto PicBack in two passes through PicLogo: grey letters on black are ORed
 * in to lighten the picture, then a second print is ANDed in as a mask to darken it. PicLogo is
 * wiped before each pass, or the first print would leak into the mask. The greys and the movement
 * follow from StartCountdown alone, so no state is kept between frames.
 */
#include "game/opening_overlays.h"

#include <algorithm>
#include <cmath>

#include "game/form.h"
#include "game/game_state.h"
#include "screens/screens.h"
#include "screens/text.h"

namespace {

constexpr int16_t OverlaySize = 72;

Colour Grey(double level) { return RGB(level, level, level); }

}  // namespace

void DrawReadyOverlay(GameState& g, Form1& w) {
    // Reaches 0 at a StartCountdown of 130 and stays there: the OR pass then prints black and adds
    // nothing, leaving only the mask's darkening.
    const double v = std::max(g.StartCountdown / 2.0 - 65, 0.0);
    DrawFilledBox(w.PicLogo, 0, 0, 300, 200, Black);
    PrintOnLogo(w, "Ready...", 15, 55, Grey(10 * v), OverlaySize);
    PrintOnLogo(w, "Ready...", 10, 50, Grey(10 * v), OverlaySize);
    CopySurface(w.PicBack, w.PicLogo, RasterOp::SrcPaint);
    ClearSurface(w.PicLogo);
    PrintOnLogo(w, "Ready...", 15, 55, Grey(8 * v + 64), OverlaySize);
    PrintOnLogo(w, "Ready...", 10, 50, Grey(5 * v + 127), OverlaySize);
    CopySurface(w.PicBack, w.PicLogo, RasterOp::SrcAnd);
    // Capped so that the step never goes below 0: a countdown of 230 gives 0, 150 gives 50.
    const int16_t step = static_cast<int16_t>(200 - std::min<int>(g.StartCountdown, 200));
    // "Stage N" in the two runs, "延長戦" in an overtime, "Free Stage" in a Single Game.
    const int kind = 2 * (g.GameMode / 10) + 1 + (g.GameMode == ModeSingleGame ? 3 : 0);
    // The division is an integer one, so modes 10 to 19 outside a Single Game all give kind 3.
    DrawBannerFrame(g, w, step, static_cast<uint8_t>(kind));
}

void DrawGoOverlay(const GameState& g, Form1& w) {
    // Runs from 0 to 50 as StartCountdown falls from 100 to 0; the open band, s + 50 to 150 - s,
    // narrows from 50..150 to nothing at 100.
    const double s = 50 - g.StartCountdown / 2.0;
    DrawFilledBox(w.PicLogo, 0, 0, 300, 200, Black);
    PrintOnLogo(w, "GO!", 55 - s / 2, 55, Grey(2.5 * s + 127), OverlaySize);
    PrintOnLogo(w, "GO!", 50 - s / 2, 50, Grey(2.5 * s + 127), OverlaySize);
    PrintOnLogo(w, "GO!", s / 2 + 55, 55, Grey(5 * s), OverlaySize);
    PrintOnLogo(w, "GO!", s / 2 + 50, 50, Grey(5 * s), OverlaySize);
    // Only the band between the two boxes is left for the word to show through.
    DrawFilledBox(w.PicLogo, 0, 0, 300, s + 50, Black);
    DrawFilledBox(w.PicLogo, 0, 150 - s, 300, 200, Black);
    CopySurface(w.PicBack, w.PicLogo, RasterOp::SrcPaint);
    ClearSurface(w.PicLogo);
    PrintOnLogo(w, "GO!", 55 - s / 2, 55, Grey(2 * s + 159), OverlaySize);
    PrintOnLogo(w, "GO!", 50 - s / 2, 50, Grey(1.25 * s + 191), OverlaySize);
    PrintOnLogo(w, "GO!", s + 55, 55, Grey(4 * s + 64), OverlaySize);
    PrintOnLogo(w, "GO!", s + 50, 50, Grey(2.5 * s + 127), OverlaySize);
    // White here, where the first pass used black, because AND with white leaves PicBack unchanged
    // outside the band.
    DrawFilledBox(w.PicLogo, 0, 0, 300, s + 50, White);
    DrawFilledBox(w.PicLogo, 0, 150 - s, 300, 200, White);
    CopySurface(w.PicBack, w.PicLogo, RasterOp::SrcAnd);
}
