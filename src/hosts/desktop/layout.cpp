/*
 * Turns desktop and output sizes into whole picture scales and positions. The scale a window opens
 * at and the picture's place under a growing bar rest on one downward search, which counts the bar
 * at the height it has at each scale tried. FitPicture divides instead, as its bar has a fixed
 * height. Nothing here keeps state, and a size too small for the picture gives scale 1, not an
 * error.
 */
#include "hosts/desktop/layout.h"

#include <algorithm>

#include "game/platform/surface.h"

namespace {
// Share of the desktop a default window may take.
constexpr double ComfortableShare = 0.85;
constexpr int LargestScale = 16;
}  // namespace

// Adding 1 before dividing by 3 rounds to the nearest whole: 2 gives 1, 3 gives 2, 4 gives 3.
int MenuScaleFor(int pictureScale) { return std::max(1, (2 * pictureScale + 1) / 3); }

namespace {
// The largest scale whose picture and bar fit in width by height; at least 1.
int LargestFitting(int width, int height, int menuBarHeight, int pictureHeight = SurfaceHeight) {
    // With a picture 200 high, a bar of 20 and a height of 700, scale 4 needs 800 + 60 and fails;
    // scale 3 needs 600 + 40 and fits if the width does.
    for (int s = LargestScale; s > 1; --s)
        if (SurfaceWidth * s <= width && pictureHeight * s + menuBarHeight * MenuScaleFor(s) <= height) return s;
    return 1;
}
}  // namespace

int LargestWindowScale(int desktopWidth, int desktopHeight, int menuBarHeight, int decoration) {
    return LargestFitting(desktopWidth, desktopHeight - decoration, menuBarHeight);
}

int ChooseScale(int desktopWidth, int desktopHeight, int menuBarHeight) {
    return LargestFitting(static_cast<int>(desktopWidth * ComfortableShare),
                          static_cast<int>(desktopHeight * ComfortableShare), menuBarHeight);
}

int WindowScale(int requested, int desktopWidth, int desktopHeight, int menuBarHeight, int decoration,
                std::string& message) {
    message.clear();
    const int fits = LargestWindowScale(desktopWidth, desktopHeight, menuBarHeight, decoration);
    // ChooseScale does not count `decoration`, so on a low desktop its share could exceed what
    // fits.
    if (requested <= 0) return std::min(ChooseScale(desktopWidth, desktopHeight, menuBarHeight), fits);
    if (requested <= fits) return requested;
    message = "--scale " + std::to_string(requested) + " does not fit the screen (" + std::to_string(desktopWidth) +
              "x" + std::to_string(desktopHeight) + "); using " + std::to_string(fits);
    return fits;
}

PictureRect FitPicture(int outputWidth, int outputHeight, int menuBarHeight, int pictureHeight) {
    const int roomHeight = std::max(0, outputHeight - menuBarHeight);
    PictureRect r;
    r.Scale = std::max(1, std::min(outputWidth / SurfaceWidth, roomHeight / pictureHeight));
    r.Width = SurfaceWidth * r.Scale;
    r.Height = pictureHeight * r.Scale;
    r.X = (outputWidth - r.Width) / 2;
    r.Y = menuBarHeight + (roomHeight - r.Height) / 2;
    return r;
}

PictureRect FitPictureBelowScaledBar(int outputWidth, int outputHeight, int menuBarHeight, int pictureHeight) {
    PictureRect r;
    r.Scale = LargestFitting(outputWidth, outputHeight, menuBarHeight, pictureHeight);
    const int bar = menuBarHeight * MenuScaleFor(r.Scale);
    r.Width = SurfaceWidth * r.Scale;
    r.Height = pictureHeight * r.Scale;
    r.X = (outputWidth - r.Width) / 2;
    // The bar is never covered: a picture too high for its room starts right below it and runs off
    // the bottom.
    r.Y = bar + std::max(0, outputHeight - bar - r.Height) / 2;
    return r;
}

WindowPlace PlaceWindow(int desktopX, int desktopY, int desktopWidth, int desktopHeight, int width, int height,
                        int decoration) {
    WindowPlace p;
    p.X = desktopX + std::max(0, (desktopWidth - width) / 2);
    p.Y = desktopY + decoration + std::max(0, (desktopHeight - decoration - height) / 2);
    return p;
}
