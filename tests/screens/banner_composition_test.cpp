// A captioned banner frame ORs its iris mask on without drawing it on PicLogo first; here it
// meets the plain composition, with the mask taken from a caption-less frame, which still
// draws it: (picture | mask) & caption picture.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "game/form.h"
#include "state/game_state.h"
#include "screens/screens.h"
#include "support/test_support.h"

namespace {

TEST(BannerComposition, CaptionedFramesAsMaskThenPicture) {
    std::mt19937 rng(31);
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    g->StageNumber = 3;
    auto fast = std::make_unique<Form1>(), masked = std::make_unique<Form1>(), picture = std::make_unique<Form1>();
    InitForm(*fast, nullptr, &TestGlyphs());
    for (Colour& p : fast->Pics.PicBack.Pixels) p = rng() % 4 ? RGB(250, 250, 250) : static_cast<Colour>(rng());
    const auto back = fast->Pics.PicBack.Pixels;
    for (uint8_t kind = 1; kind <= 5; ++kind)
        for (int16_t step = 0; step <= 100; ++step) {
            fast->Pics.PicLogo.BackColor = step % 7 == 3 ? RGB(240, 200, 255) : White;
            fast->Pics.PicBack.Pixels = back;
            *masked = *fast;
            *picture = *fast;
            picture->Pics.PicBack.Pixels.fill(~Colour{0});
            DrawBannerFrame(*g, fast->Pics, step, static_cast<BannerKind>(kind));
            DrawBannerFrame(*g, masked->Pics, step, BannerNone);
            DrawBannerFrame(*g, picture->Pics, step, static_cast<BannerKind>(kind));
            for (size_t i = 0; i < back.size(); ++i)
                ASSERT_EQ(fast->Pics.PicBack.Pixels[i], masked->Pics.PicBack.Pixels[i] & picture->Pics.PicBack.Pixels[i])
                    << "kind " << int(kind) << " step " << step << " pixel " << i;
            ASSERT_TRUE(fast->Pics.PicLogo.Pixels == picture->Pics.PicLogo.Pixels) << "kind " << int(kind) << " step " << step;
        }
}

}  // namespace
