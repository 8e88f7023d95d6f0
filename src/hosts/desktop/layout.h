// Where PicMain goes in the window and how large the window is: whole-number scales only,
// so pixels stay square and even.
#pragma once

#include <string>

struct PictureRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int Scale = 1;
};

// Height a window manager's title bar and frame may add above and below the window.
constexpr int DecorationAllowance = 40;

// The menu bar, its menus and dialogs grow with the picture: at picture scale s they are drawn
// at MenuScaleFor(s), about two thirds of it, so that the dialogs fit beside the picture.
// `menuBarHeight` below is the bar's height at scale 1.
int MenuScaleFor(int pictureScale);

// The largest scale whose window (picture, menu bar and `decoration`) fits wholly on a
// desktop of the given usable size; at least 1.
int LargestWindowScale(int desktopWidth, int desktopHeight, int menuBarHeight, int decoration);

// The default: the largest scale whose window fits comfortably, leaving room for panels
// and decorations; at least 1.
int ChooseScale(int desktopWidth, int desktopHeight, int menuBarHeight);

// The scale a window opens at: `requested` (0 for the default) lowered to what fits, with
// a message for the player when it had to be lowered.
int WindowScale(int requested, int desktopWidth, int desktopHeight, int menuBarHeight, int decoration,
                std::string& message);

// PicMain in an output of the given size below the menu bar (0 when the bar lies over the
// picture, as in fullscreen): the largest whole scale that fits (at least 1), centred in
// the space left.
// `pictureHeight` counts rows shown under PicMain (the replay theatre's strip) too.
PictureRect FitPicture(int outputWidth, int outputHeight, int menuBarHeight, int pictureHeight = 200);
// The same below a bar of `menuBarHeight` at scale 1 that grows with the scale: the largest
// scale whose picture and bar both fit (at least 1), the picture centred below the bar.
PictureRect FitPictureBelowScaledBar(int outputWidth, int outputHeight, int menuBarHeight, int pictureHeight = 200);

struct WindowPlace {
    int X = 0;
    int Y = 0;
};
// A window of the given size centred on the usable desktop, but never above or left of
// it (its title bar stays reachable), `decoration` included above it.
WindowPlace PlaceWindow(int desktopX, int desktopY, int desktopWidth, int desktopHeight, int width, int height,
                        int decoration);
