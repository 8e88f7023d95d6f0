/*
 * Sets up an empty scene for drawing tests and works out which pixels a text covers, using the
 * same test glyphs as the window. SetUp can be called again within a test to start over, and
 * segments are added after it. PixelsOfText prints on a surface of its own, so it leaves the scene
 * untouched.
 */
#include "render/render_fixture.h"

#include <algorithm>

#include "game/match.h"
#include "render/match_frame.h"
#include "support/test_support.h"

std::string Describe(Colour c) {
    return "RGB(" + std::to_string(RedOf(c)) + ", " + std::to_string(GreenOf(c)) + ", " +
           std::to_string(BlueOf(c)) + ")";
}

void RenderTest::SetUp() {
    *State = GameState{};
    InitForm(W(), nullptr, &TestGlyphs());
    W().Pics.PicBack.BackColor = Background;
    W().Pics.PicBack.FontBold = true;
    W().Pics.PicBack.Fill = FillStyle::Solid;
    ClearSurface(W().Pics.PicBack);
    SetDefaultGameState(G());
    G().StartCountdown = 0;
    G().FramesLeft = 7200;
    for (PlayerRecord& p : G().Players) {
        p.X = 150;
        p.Y = 1000;
        // The trail goes below the picture with its fighter, or old points could draw a line
        // across it.
        for (int k = 0; k < 10; ++k) {
            p.TrailX[k] = 150;
            p.TrailY[k] = 1000;
        }
        p.Stocks = 3;
    }
}

void RenderTest::AddSegment(int left, int top, int width, int height) {
    StageSegment& s = G().Segments[G().SegmentCount++];
    s.Left = static_cast<int16_t>(left);
    s.Top = static_cast<int16_t>(top);
    s.Width = static_cast<int16_t>(width);
    s.Height = static_cast<int16_t>(height);
}

void RenderTest::DrawFrame() {
    AgeDrawnEffects(G());
    DrawMatchFrame(G(), W().Pics);
}

TextPixels PixelsOfText(const std::string& text, int x, int y, int size, bool bold) {
    auto s = std::make_unique<Surface>();
    s->Glyphs = &TestGlyphs();
    ClearSurface(*s);
    s->CurrentX = x;
    s->CurrentY = y;
    s->FontSize = size;
    s->FontBold = bold;
    s->ForeColor = Black;
    PrintText(*s, text);
    TextPixels found;
    for (int py = 0; py < SurfaceHeight; ++py) {
        for (int px = 0; px < SurfaceWidth; ++px) {
            const Colour c = PixelAt(*s, px, py);
            // Black on white makes strength readable: pure black is full, a blend counts for Any
            // alone, so Full is a subset of Any.
            if (c == Black) found.Full.emplace_back(px, py);
            if (c != White) found.Any.emplace_back(px, py);
        }
    }
    return found;
}

int CountColour(const Surface& s, Colour c, int x1, int y1, int x2, int y2) {
    int n = 0;
    // Parts of the rectangle outside the surface are clipped away, and a reversed rectangle counts
    // 0.
    for (int y = std::max(y1, 0); y <= std::min(y2, SurfaceHeight - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, SurfaceWidth - 1); ++x)
            if (PixelAt(s, x, y) == c) ++n;
    return n;
}
