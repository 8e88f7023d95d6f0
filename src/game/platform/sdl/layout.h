// Where PicMain goes in the window: whole-number scales only, so pixels stay square and even.
#pragma once

struct PictureRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int Scale = 1;
};

// The largest scale whose window (picture plus menu bar) fits comfortably on a desktop
// of the given usable size, leaving room for panels and decorations; at least 1.
int ChooseScale(int desktopWidth, int desktopHeight, int menuBarHeight);

// PicMain in an output of the given size below the menu bar: the largest whole scale
// that fits (at least 1), centred in the space left.
PictureRect FitPicture(int outputWidth, int outputHeight, int menuBarHeight);
