// A window and a game state set up as start-up leaves them, with nothing on the stage.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/surface.h"

using Pixel = std::pair<int, int>;

const Colour Background = RGB(250, 250, 250);

// Readable in failure messages: "RGB(192, 192, 255)".
std::string Describe(Colour c);

struct RenderTest : ::testing::Test {
    std::unique_ptr<GameState> State = std::make_unique<GameState>();
    std::unique_ptr<Form1> Window = std::make_unique<Form1>();

    // Both fighters stand below the picture, fully entered, with no effect alive.
    void SetUp() override;
    GameState& G() { return *State; }
    Form1& W() { return *Window; }
    std::string At(int x, int y) const { return Describe(PixelAt(Window->Pics.PicBack, x, y)); }
    void AddSegment(int left, int top, int width, int height);
    // What a match frame does after its physics: the rings age, then the frame is drawn.
    void DrawFrame();
};

// The pixels a print covers on its own: `full` those drawn at full strength, `any` every
// pixel it touches at all.
struct TextPixels {
    std::vector<Pixel> Full;
    std::vector<Pixel> Any;
};
TextPixels PixelsOfText(const std::string& text, int x, int y, int size, bool bold);

// Pixels of the rectangle [x1, x2] x [y1, y2] that have colour c.
int CountColour(const Surface& s, Colour c, int x1, int y1, int x2, int y2);
