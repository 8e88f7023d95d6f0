// "Ready..." and "GO!": the OR mask and AND picture they lay over the frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/opening_overlays.h"
#include "render/match_frame.h"
#include "render/render_fixture.h"

namespace {

using Overlays = RenderTest;

bool Contains(const std::vector<Pixel>& pixels, Pixel p) {
    return std::find(pixels.begin(), pixels.end(), p) != pixels.end();
}

// Full-strength pixels of `over` that no other print touches, and those of `under` that
// `over` does not touch: the only pixels whose colour the overlay fixes exactly.
struct TwoPrints {
    std::vector<Pixel> Front, ShadowOnly;
};
TwoPrints Separate(const TextPixels& front, const TextPixels& shadow) {
    TwoPrints t;
    t.Front = front.Full;
    for (Pixel p : shadow.Full)
        if (!Contains(front.Any, p)) t.ShadowOnly.push_back(p);
    return t;
}

TEST_F(Overlays, ReadyFadesInFromWhite) {
    const TwoPrints ready = Separate(PixelsOfText("Ready...", 10, 50, 72, false),
                                     PixelsOfText("Ready...", 15, 55, 72, false));
    ASSERT_GT(ready.Front.size(), 200u);
    ASSERT_GT(ready.ShadowOnly.size(), 50u);
    // The banner's caption may cross the text in the first frames; leave its pixels out.
    const TextPixels caption = PixelsOfText("Free Stage", 35, 70, 36, false);
    const TextPixels captionShadow = PixelsOfText("Free Stage", 40, 75, 36, false);
    struct Case {
        uint8_t StartCountdown;
        Colour Front, Shadow;
    };
    const Case cases[] = {
        // v 44.5: every component above 255, the mask whitens the text and the dark copy
        // leaves it white.
        {219, White, White},
        // v 0: the picture under the text is ANDed with 127 and 64 grey.
        {130, RGB(250 & 127, 250 & 127, 250 & 127), RGB(64, 64, 64)},
    };
    for (const Case& c : cases) {
        SetUp();
        G().GameMode = ModeSingleGame;
        G().StartCountdown = c.StartCountdown;
        DrawFrame();
        int checked = 0;
        for (const auto& [pixels, colour] : {std::pair{ready.Front, c.Front}, std::pair{ready.ShadowOnly, c.Shadow}}) {
            for (Pixel p : pixels) {
                if (Contains(caption.Any, p) || Contains(captionShadow.Any, p)) continue;
                if (p.second == 60 || p.second == 135) continue;  // the banner's rule lines
                ASSERT_EQ(At(p.first, p.second), Describe(colour))
                    << "countdown " << int(c.StartCountdown) << " at (" << p.first << ", " << p.second << ")";
                ++checked;
            }
        }
        EXPECT_GT(checked, 200) << int(c.StartCountdown);
    }
}

TEST_F(Overlays, GoShowsOnlyInsideItsBand) {
    const TwoPrints go = Separate(PixelsOfText("GO!", 50, 50, 72, false), PixelsOfText("GO!", 55, 55, 72, false));
    ASSERT_GT(go.Front.size(), 100u);
    G().StartCountdown = 100;  // g 0: both halves at one place, the band y 51 to 149
    DrawFrame();
    int inBand = 0;
    for (const auto& [pixels, colour] :
         {std::pair{go.Front, RGB(250 & 127, 250 & 127, 250 & 127)}, std::pair{go.ShadowOnly, RGB(64, 64, 64)}}) {
        for (auto [x, y] : pixels) {
            if (y > 50 && y < 150) {
                ASSERT_EQ(At(x, y), Describe(colour)) << "(" << x << ", " << y << ")";
                ++inBand;
            } else {
                ASSERT_EQ(At(x, y), Describe(Background)) << "(" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(inBand, 100);
    // The last picture stays on PicLogo: white outside the band, the word inside it.
    for (auto [x, y] : go.Front) {
        const Colour expected = y > 50 && y < 150 ? RGB(127, 127, 127) : White;
        ASSERT_EQ(Describe(PixelAt(W().Pics.PicLogo, x, y)), Describe(expected)) << "(" << x << ", " << y << ")";
    }
}

TEST_F(Overlays, GoHasClosedByItsLastFrame) {
    // g 49.5: the boxes reach y 99.5 and 100.5, which meet at y 100 once rounded.
    AddSegment(20, 150, 200, 1);
    G().Players[0].X = 120;
    G().Players[0].Y = 100;
    G().Players[1].X = 180;
    G().Players[1].Y = 100;
    G().StartCountdown = 0;
    DrawFrame();
    const auto without = W().Pics.PicBack.Pixels;
    G().StartCountdown = 1;
    DrawFrame();
    EXPECT_TRUE(without == W().Pics.PicBack.Pixels);
    EXPECT_EQ(CountColour(W().Pics.PicLogo, White, 0, 0, 299, 199), 300 * 200);
}

TEST_F(Overlays, GoHalvesDriftApart) {
    // g 25: the left half of the dark picture at x 37.5 -> 38, the right at 75; band 76..124.
    G().StartCountdown = 50;
    DrawGoOverlay(G(), W().Pics);
    const TextPixels left = PixelsOfText("GO!", 38, 50, 72, false);
    const TextPixels right = PixelsOfText("GO!", 75, 50, 72, false);
    const TextPixels rightShadow = PixelsOfText("GO!", 80, 55, 72, false);
    int leftSeen = 0, rightSeen = 0;
    for (auto [x, y] : left.Full)
        if (y > 75 && y < 125 && !Contains(right.Any, {x, y}) && !Contains(rightShadow.Any, {x, y}))
            leftSeen += PixelAt(W().Pics.PicLogo, x, y) == RGB(222, 222, 222);  // 1.25 g + 191 = 222.25
    for (auto [x, y] : right.Full)
        if (y > 75 && y < 125) rightSeen += PixelAt(W().Pics.PicLogo, x, y) == RGB(190, 190, 190);  // 2.5 g + 127 = 189.5
    EXPECT_GT(leftSeen, 0);
    EXPECT_EQ(rightSeen, static_cast<int>(std::count_if(right.Full.begin(), right.Full.end(),
                                                        [](Pixel p) { return p.second > 75 && p.second < 125; })));
}

}  // namespace
