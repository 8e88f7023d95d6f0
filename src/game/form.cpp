/*
 * Resets the pictures and passes PicMain to the platform, if there is one.
 */
#include "game/form.h"

void InitPictures(Pictures& pics, GlyphSource* glyphs) {
    pics.Glyphs = glyphs;
    for (Surface* s : {&pics.PicMain, &pics.PicBack, &pics.PicLogo}) {
        *s = Surface{};
        // Set after the reset, which would otherwise drop the pointer.
        s->Glyphs = glyphs;
        ClearSurface(*s);
    }
}

void InitForm(Form1& w, Platform* os, GlyphSource* glyphs) {
    w.Host.Os = os;
    InitPictures(w.Pics, glyphs);
}

void RefreshMain(Form1& w) {
    if (w.Host.Os) w.Host.Os->Present(w.Pics.PicMain, w.Host.Menu);
}
