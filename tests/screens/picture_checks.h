// Pictures of the screens tests compare against: the same prints made alone on a plain picture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "support/test_support.h"

struct Rect {
    int Left, Top, Right, Bottom;  // inclusive
};

struct TextPrint {
    std::string Text;
    double X, Y;
    Colour Colour_;
    int Size;
};

// A headless window with the start-up settings of its pictures.
struct ScreenTest : ::testing::Test {
    HeadlessPlatform Os;
    std::unique_ptr<GameState> State = std::make_unique<GameState>();
    std::unique_ptr<Form1> Window = std::make_unique<Form1>();
    GameState& g = *State;
    Form1& w = *Window;

    void SetUp() override {
        InitForm(w, &Os, &TestGlyphs());
        w.Pics.PicBack.BackColor = RGB(250, 250, 250);
        w.Pics.PicBack.FontBold = true;
        w.Pics.PicBack.Fill = FillStyle::Solid;
        SetDefaultGameState(g);
    }
};

inline std::unique_ptr<Surface> PlainPicture(Colour c = White) {
    auto s = std::make_unique<Surface>();
    s->Glyphs = &TestGlyphs();
    s->Pixels.fill(c);
    return s;
}

// A picture no drawing of the screens makes: every pixel different, none white or black.
inline std::unique_ptr<Surface> PatternPicture() {
    auto s = PlainPicture();
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x) s->Pixels[y * SurfaceWidth + x] = RGB(1 + x % 200, 1 + y, 1 + (x * 7 + y) % 200);
    return s;
}

inline void PrintAll(Surface& s, const std::vector<TextPrint>& prints, bool bold) {
    s.FontBold = bold;
    for (const TextPrint& p : prints) {
        s.CurrentX = p.X;
        s.CurrentY = p.Y;
        s.ForeColor = p.Colour_;
        s.FontSize = p.Size;
        PrintText(s, p.Text);
    }
}

inline bool HasInk(const Surface& s, Colour background) {
    for (Colour c : s.Pixels)
        if (c != background) return true;
    return false;
}

// Empty when the region is equal on both; else where and how the first pixels differ.
inline std::string RegionDiff(const Surface& actual, const Surface& expected, Rect r) {
    std::ostringstream out;
    int count = 0;
    for (int y = r.Top; y <= r.Bottom; ++y) {
        for (int x = r.Left; x <= r.Right; ++x) {
            const Colour a = PixelAt(actual, x, y), e = PixelAt(expected, x, y);
            if (a == e) continue;
            if (count < 3) out << "(" << x << ", " << y << "): 0x" << std::hex << a << " instead of 0x" << e << std::dec << "; ";
            ++count;
        }
    }
    if (count > 0) out << count << " pixels differ";
    return out.str();
}

constexpr Rect WholePicture{0, 0, SurfaceWidth - 1, SurfaceHeight - 1};
