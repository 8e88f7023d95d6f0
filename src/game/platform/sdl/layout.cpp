/*
 * Works out the picture's whole-number scale, first from the desktop to size a new window, then
 * from the window's actual size for each frame drawn.
 */
#include "game/platform/sdl/layout.h"

#include <algorithm>

#include "game/platform/surface.h"

namespace {
// Share of the desktop a default window may take.
constexpr double ComfortableShare = 0.85;
}  // namespace

int ChooseScale(int desktopWidth, int desktopHeight, int menuBarHeight) {
    const int byWidth = static_cast<int>(desktopWidth * ComfortableShare) / SurfaceWidth;
    // The bar keeps its height at every scale, so it comes off before dividing: 1080 rows and a
    // 22-pixel bar give (918 - 22) / 200 = 4.
    const int byHeight = (static_cast<int>(desktopHeight * ComfortableShare) - menuBarHeight) / SurfaceHeight;
    return std::clamp(std::min(byWidth, byHeight), 1, 16);
}

PictureRect FitPicture(int outputWidth, int outputHeight, int menuBarHeight) {
    const int roomHeight = std::max(0, outputHeight - menuBarHeight);
    PictureRect r;
    r.Scale = std::max(1, std::min(outputWidth / SurfaceWidth, roomHeight / SurfaceHeight));
    r.Width = SurfaceWidth * r.Scale;
    r.Height = SurfaceHeight * r.Scale;
    // Negative when the output is narrower than the picture at scale 1, so both sides are cut off
    // evenly.
    r.X = (outputWidth - r.Width) / 2;
    r.Y = menuBarHeight + (roomHeight - r.Height) / 2;
    return r;
}
