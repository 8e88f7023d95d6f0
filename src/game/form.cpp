#include "game/form.h"

void InitForm(Form1& w, Platform* os, GlyphSource* glyphs) {
    w.Os = os;
    w.Glyphs = glyphs;
    for (Surface* s : {&w.PicMain, &w.PicBack, &w.PicLogo}) {
        *s = Surface{};
        s->Glyphs = glyphs;
        ClearSurface(*s);
    }
}

void RefreshMain(Form1& w) {
    if (w.Os) w.Os->Present(w.PicMain, w.Menu);
}
