/*
 * Gives the window's pictures and host session their starting values, and shows the main picture
 * through the platform.
 */
#include "game/form.h"

void InitPictures(Pictures& pics, GlyphSource* glyphs) {
    pics.Glyphs = glyphs;
    for (Surface* s : {&pics.PicMain, &pics.PicBack, &pics.PicLogo}) {
        *s = Surface{};
        // Set after the reset above, which would wipe it out.
        s->Glyphs = glyphs;
        ClearSurface(*s);
    }
}

void InitForm(Form1& w, Platform* os, GlyphSource* glyphs) {
    w.Host.Os = os;
    InitPictures(w.Pics, glyphs);
}

void InitHostSession(Form1& w, Platform* os, GlyphSource* glyphs, const HostOptions& options) {
    InitForm(w, os, glyphs);
    w.Host.Scores.Path = options.ScoresPath;
    w.Host.OutFolder = options.OutFolder;
    w.Host.Listening = options.Listening;
    w.Host.Playback = options.Playback;
    w.Host.EndWhenPlaybackEnds = options.EndWhenPlaybackEnds;
    w.Host.WaitLimit = options.WaitLimit;
}

void RefreshMain(Form1& w) {
    // Without a platform there is nothing to show on, and the call does nothing.
    if (w.Host.Os) w.Host.Os->Present(w.Pics.PicMain, w.Host.Menu);
}
