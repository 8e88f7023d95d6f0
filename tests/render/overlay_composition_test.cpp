// The opening overlays compose only the rows that matter; here they meet the plain
// whole-picture composition they stand for, on every frame of the opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "game/form.h"
#include "state/game_state.h"
#include "render/opening_overlays.h"
#include "screens/screens.h"
#include "screens/text.h"
#include "support/test_support.h"

namespace {

// Levels arrive as fractions and can pass 255: at countdown 219 the overlay below asks for 10 *
// 44.5 = 445, and relies on RGB to bring that into range.
Colour Grey(double level) { return RGB(level, level, level); }

// Lays the word down in two passes: light text on black is ORed in, which can only brighten, then
// darker text on the cleared picture is ANDed in, which can only darken. v falls from 45 at
// countdown 220 to 0 at 130 and stays there, so from then on the OR text is black and changes
// nothing.
void PlainReadyOverlay(GameState& g, Form1& w) {
    const double v = std::max(g.StartCountdown / 2.0 - 65, 0.0);
    DrawFilledBox(w.Pics.PicLogo, 0, 0, 300, 200, Black);
    PrintOnLogo(w.Pics, "Ready...", 15, 55, Grey(10 * v), 72);
    PrintOnLogo(w.Pics, "Ready...", 10, 50, Grey(10 * v), 72);
    CopySurface(w.Pics.PicBack, w.Pics.PicLogo, RasterOp::SrcPaint);
    ClearSurface(w.Pics.PicLogo);
    PrintOnLogo(w.Pics, "Ready...", 15, 55, Grey(8 * v + 64), 72);
    PrintOnLogo(w.Pics, "Ready...", 10, 50, Grey(5 * v + 127), 72);
    CopySurface(w.Pics.PicBack, w.Pics.PicLogo, RasterOp::SrcAnd);
    // The step stays 0 from countdown 220 to 200, then rises by one per count, to 99 at countdown
    // 101.
    const int16_t step = static_cast<int16_t>(200 - std::min<int>(g.StartCountdown, 200));
    // Integer division gives modes 0 to 9 the same base kind, 1; the single game moves a further 3
    // along.
    const int kind = 2 * (g.GameMode / 10) + 1 + (g.GameMode == ModeSingleGame ? 3 : 0);
    DrawBannerFrame(g, w.Pics, step, static_cast<BannerKind>(kind));
}

// s grows from 0 at countdown 100 to 49.5 at countdown 1, moving the copies of the word apart and
// closing the visible band from both sides. In the AND picture the right copy moves by s, twice as
// far as in the OR picture.
void PlainGoOverlay(const GameState& g, Form1& w) {
    const double s = 50 - g.StartCountdown / 2.0;
    DrawFilledBox(w.Pics.PicLogo, 0, 0, 300, 200, Black);
    PrintOnLogo(w.Pics, "GO!", 55 - s / 2, 55, Grey(2.5 * s + 127), 72);
    PrintOnLogo(w.Pics, "GO!", 50 - s / 2, 50, Grey(2.5 * s + 127), 72);
    PrintOnLogo(w.Pics, "GO!", s / 2 + 55, 55, Grey(5 * s), 72);
    PrintOnLogo(w.Pics, "GO!", s / 2 + 50, 50, Grey(5 * s), 72);
    // The boxes come after the text so that they cut it off. Black is neutral under OR, as white
    // is under the AND further down, so the frame shows through outside the band.
    DrawFilledBox(w.Pics.PicLogo, 0, 0, 300, s + 50, Black);
    DrawFilledBox(w.Pics.PicLogo, 0, 150 - s, 300, 200, Black);
    CopySurface(w.Pics.PicBack, w.Pics.PicLogo, RasterOp::SrcPaint);
    ClearSurface(w.Pics.PicLogo);
    PrintOnLogo(w.Pics, "GO!", 55 - s / 2, 55, Grey(2 * s + 159), 72);
    PrintOnLogo(w.Pics, "GO!", 50 - s / 2, 50, Grey(1.25 * s + 191), 72);
    PrintOnLogo(w.Pics, "GO!", s + 55, 55, Grey(4 * s + 64), 72);
    PrintOnLogo(w.Pics, "GO!", s + 50, 50, Grey(2.5 * s + 127), 72);
    DrawFilledBox(w.Pics.PicLogo, 0, 0, 300, s + 50, White);
    DrawFilledBox(w.Pics.PicLogo, 0, 150 - s, 300, 200, White);
    CopySurface(w.Pics.PicBack, w.Pics.PicLogo, RasterOp::SrcAnd);
}

// The pen position, colours, font size and fill mode are compared too, since later drawing may
// depend on what an overlay leaves behind. The ASSERT leaves just this function; the caller has to
// stop the loop itself.
void ExpectSameSurface(const Surface& a, const Surface& b, const char* name, int countdown) {
    ASSERT_TRUE(a.Pixels == b.Pixels) << name << " differs at StartCountdown " << countdown;
    EXPECT_EQ(a.CurrentX, b.CurrentX) << name << " at " << countdown;
    EXPECT_EQ(a.CurrentY, b.CurrentY) << name << " at " << countdown;
    EXPECT_EQ(a.ForeColor, b.ForeColor) << name << " at " << countdown;
    EXPECT_EQ(a.FillColor, b.FillColor) << name << " at " << countdown;
    EXPECT_EQ(a.FontSize, b.FontSize) << name << " at " << countdown;
    EXPECT_EQ(a.Fill, b.Fill) << name << " at " << countdown;
}

// Busy frames under the overlays (some pixels with a fourth byte, which an AND with white
// drops), a left-over PicLogo, both fonts, every game mode's banner, every countdown; on
// PicLogo's white, on other greys and on a colour.
TEST(OverlayComposition, EveryOpeningFrameAsTheWholePictureComposition) {
    // The fixed seed repeats the same noise on every run, so a reported variant and countdown can
    // be reproduced.
    std::mt19937 rng(21);
    auto fast = std::make_unique<Form1>(), plain = std::make_unique<Form1>();
    auto g = std::make_unique<GameState>(), gPlain = std::make_unique<GameState>();
    const uint8_t modes[] = {ModeSingleGame, 0, 1, ModeOvertime};
    for (int variant = 0; variant < 10; ++variant) {
        InitForm(*fast, nullptr, &TestGlyphs());
        SetDefaultGameState(*g);
        g->GameMode = modes[variant % 4];
        g->StageNumber = static_cast<uint8_t>(variant);
        fast->Pics.PicLogo.FontBold = variant >= 4;
        if (variant == 3) fast->Pics.PicLogo.BackColor = RGB(200, 230, 255);
        if (variant >= 8) fast->Pics.PicLogo.BackColor = Grey(variant == 8 ? 235 : 0);
        for (Colour& p : fast->Pics.PicBack.Pixels) {
            p = rng() % 3 ? RGB(250, 250, 250) : static_cast<Colour>(rng() & 0xFFFFFF);
            if (variant % 2 && rng() % 100 == 0) p |= 0xA5000000;
        }
        for (Colour& p : fast->Pics.PicLogo.Pixels) p = static_cast<Colour>(rng());
        // Both pictures are put back before every countdown, so a frame does not build on the one
        // before. Other surface state carries over, but plain is copied from fast afterwards and
        // both sides start equal.
        const auto back = fast->Pics.PicBack.Pixels;
        const auto logo = fast->Pics.PicLogo.Pixels;
        for (int countdown = 220; countdown >= 1; --countdown) {
            fast->Pics.PicBack.Pixels = back;
            fast->Pics.PicLogo.Pixels = logo;
            g->StartCountdown = static_cast<uint8_t>(countdown);
            *plain = *fast;
            *gPlain = *g;
            if (countdown > 100) {
                DrawReadyOverlay(*g, fast->Pics);
                PlainReadyOverlay(*gPlain, *plain);
            } else {
                DrawGoOverlay(*g, fast->Pics);
                PlainGoOverlay(*gPlain, *plain);
            }
            ExpectSameSurface(fast->Pics.PicBack, plain->Pics.PicBack, "PicBack", countdown);
            ExpectSameSurface(fast->Pics.PicLogo, plain->Pics.PicLogo, "PicLogo", countdown);
            ASSERT_FALSE(HasFailure()) << "variant " << variant;
        }
    }
}

}  // namespace
