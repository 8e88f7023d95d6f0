// The drawing's target: every picture is composed on these and shown from PicMain.
#pragma once

#include "game/platform/surface_grey.h"
#include "game/platform/surface.h"

// The three pictures every drawing goes to; PicMain is the one shown.
struct Pictures {
    Surface PicMain;
    Surface PicBack;
    Surface PicLogo;
    GlyphSource* Glyphs = nullptr;
    // Scratch of the opening overlays, which compose their grey mask and picture here.
    GreyPicture OverlayMask;
    GreyPicture OverlayPicture;
};
