// Puts the game's picture and the menu bar into the window: scaled by a whole number,
// letterboxed, and without a GPU only where the picture changed.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/desktop/layout.h"
#include "hosts/desktop/menu_bar.h"
#include "game/platform/surface.h"

class Presenter {
public:
    using Clock = std::chrono::steady_clock;

    Presenter() { Shown.fill(White); }
    ~Presenter() { Stop(); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    bool Start(SDL_Window* window, MenuBar& bar, std::string& error);
    void Stop();

    void SetPicture(const Surface& picture) {
        std::copy(picture.Pixels.begin(), picture.Pixels.end(), Shown.begin());
        PictureStale = true;
    }
    // Rows shown under the picture (the first `rows` of `strip`), 0 for none.
    void SetStrip(const Surface& strip, int rows);
    int PictureRows() const { return Rows; }
    // Where the picture was drawn last.
    PictureRect LastRect() const { return Placed; }
    // What the window shows is not to be trusted (exposed, resized, fullscreen).
    void Invalidate() { WholeWindow = true; }
    // Composes the window's picture (building the bar when due, its clicks to `out`); false
    // when there is nothing to draw on. True in `opened` when a menu has just dropped down.
    bool Draw(std::vector<InputEvent>& out, bool& opened);
    void Show();
    // The window as composed, menu bar included, as 0xRRGGBB values row by row.
    bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height);

    int Scale() const { return CurrentScale; }
    Clock::time_point LastDrawn() const { return LastRender; }

private:
    bool BindWindowPixels();
    void DrawPictureByRenderer(const PictureRect& r);
    void DrawPictureIntoWindow(const PictureRect& r, bool whole);
    void WriteTiles(const PictureRect& r, int x0, int y0, int x1, int y1);

    SDL_Window* Window = nullptr;
    MenuBar* Bar = nullptr;
    SDL_Renderer* Renderer = nullptr;
    Clock::time_point LastRender{};
    int CurrentScale = 1;
    bool BarWasVisible = true;

    // Without a GPU the picture goes straight into the window's own pixels, and only the
    // tiles that changed since the last frame are written and sent to the display: a match
    // changes a few fighters' worth of pixels a frame. With a GPU, a texture is scaled and
    // everything is drawn every frame.
    bool IntoWindow = false;
    SDL_Surface* WindowPixels = nullptr;  // the window surface Renderer draws on
    std::vector<SDL_Rect> Updated;        // what this frame changed in the window
    bool WholeWindow = true;              // everything must be drawn again
    // The picture and what may be shown under it.
    static constexpr int MaxStripRows = 32;
    static constexpr size_t MostPixels = static_cast<size_t>(SurfaceWidth) * (SurfaceHeight + MaxStripRows);
    int Rows = SurfaceHeight;
    PictureRect Placed;
    std::array<Colour, MostPixels> Shown{};  // the latest picture
    std::array<Colour, MostPixels> Drawn{};  // what the window shows of it
    bool PictureStale = true;
    SDL_Texture* Picture = nullptr;  // GPU: the picture, and room for a strip under it
};
