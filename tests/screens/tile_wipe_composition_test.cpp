// A tile wipe frame composes its masks in single passes over the pictures; here it meets the
// plain composition, box by box and copy by copy: a cleared PicLogo with black tiles ORed on,
// then PicLogo cleared again for the picture, white tiles on it, and an AND copy.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "game/form.h"
#include "state/game_state.h"
#include "screens/screens.h"
#include "support/test_support.h"

namespace {

void DrawPlainTiles(Surface& s, int shrink, Colour colour) {
    for (int i = 0; i < 651; ++i) {
        const int c = i % 31, r = i / 31;
        DrawFilledBox(s, 10 * c - 5, 10 * r - 5, 10 * c + 5 - shrink, 10 * r + 5 - shrink, colour);
    }
}

// The picture a kind uncovers, drawn on PicLogo as the wipe draws it; false for the captions,
// whose drawing is the wipe's own.
bool DrawPlainPicture(const GameState& g, Pictures& pics, uint8_t kind) {
    switch (kind) {
        case WipeToChosenMode: DrawTitleScreen(g, pics, static_cast<uint8_t>(g.GameMode % 10 % 3 + 1), 1, 0); return true;
        case WipeToTitle: DrawTitleScreen(g, pics, 0, 1, 0); return true;
        case WipeToSetup: DrawSingleGameSetup(g, pics, 0, 1); return true;
        case WipeToSetupSecondPage: DrawSingleGameSetup(g, pics, 1, 1); return true;
        default: return false;
    }
}

TEST(TileWipeComposition, EveryStepOfEveryKindAsTheBoxesAndCopies) {
    std::mt19937 rng(32);
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    g->StageNumber = 4;
    auto fast = std::make_unique<Form1>(), plain = std::make_unique<Form1>(), picture = std::make_unique<Form1>();
    InitForm(*fast, nullptr, &TestGlyphs());
    for (uint8_t kind = 0; kind <= 7; ++kind)
        for (int16_t step = 0; step <= TileWipeLength; ++step) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " step " << step);
            // Any picture under the wipe, now and then with a fourth byte; whatever PicLogo held.
            for (Colour& p : fast->Pics.PicBack.Pixels) p = rng() % 4 ? RGB(250, 250, 250) : static_cast<Colour>(rng());
            for (Colour& p : fast->Pics.PicLogo.Pixels) p = static_cast<Colour>(rng());
            fast->Pics.PicLogo.BackColor = step % 5 == 2 ? RGB(240, 200, 255) : White;
            fast->Pics.PicLogo.CurrentX = 17;
            g->GameMode = static_cast<uint8_t>(step % 3);
            *plain = *fast;
            *picture = *fast;
            DrawTileWipeFrame(*g, fast->Pics, step, static_cast<WipeKind>(kind));

            Pictures& p = plain->Pics;
            const int shrink = step / 10;
            ClearSurface(p.PicLogo);
            DrawPlainTiles(p.PicLogo, shrink, Black);
            CopySurface(p.PicBack, p.PicLogo, RasterOp::SrcPaint);
            const bool pictured = kind >= WipeToStageNumber && kind <= WipeToFreeStage;
            if (pictured) {
                ClearSurface(p.PicLogo);
                p.PicLogo.FillColor = White;
                if (!DrawPlainPicture(*g, p, kind)) {
                    // A caption: its picture with white tiles is what the wipe leaves on PicLogo,
                    // and is also what it ANDs onto a PicBack of all ones.
                    picture->Pics.PicBack.Pixels.fill(~Colour{0});
                    DrawTileWipeFrame(*g, picture->Pics, step, static_cast<WipeKind>(kind));
                    p.PicLogo = picture->Pics.PicLogo;
                    ASSERT_TRUE(picture->Pics.PicBack.Pixels == picture->Pics.PicLogo.Pixels);
                }
                DrawPlainTiles(p.PicLogo, shrink, White);
                CopySurface(p.PicBack, p.PicLogo, RasterOp::SrcAnd);
                p.PicLogo.FillColor = Black;
            }
            ASSERT_TRUE(fast->Pics.PicBack.Pixels == p.PicBack.Pixels);
            ASSERT_TRUE(fast->Pics.PicLogo.Pixels == p.PicLogo.Pixels);
            EXPECT_EQ(fast->Pics.PicLogo.CurrentX, p.PicLogo.CurrentX);
            EXPECT_EQ(fast->Pics.PicLogo.CurrentY, p.PicLogo.CurrentY);
            EXPECT_EQ(fast->Pics.PicLogo.FillColor, p.PicLogo.FillColor);
            EXPECT_EQ(fast->Pics.PicLogo.FontSize, p.PicLogo.FontSize);
        }
}

}  // namespace
