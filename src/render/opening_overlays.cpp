#include "render/opening_overlays.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "state/pictures.h"
#include "state/game_state.h"
#include "game/platform/surface_grey.h"
#include "screens/screens.h"
#include "screens/text.h"

namespace {

constexpr int16_t OverlaySize = 72;

Colour Grey(double level) { return RGB(level, level, level); }

// Both overlays compose a mask on PicLogo, OR it onto the frame, then compose a picture
// there and AND it on. Where the mask is black or the picture a plain colour, the copy is
// done without composing those rows: each PicLogo pixel depends only on what was drawn on
// that pixel, and every PicLogo row ends as the plain drawing would leave it.

// PrintOnLogo, drawing only on rows first..last.
void PrintOnLogoRows(Pictures& pics, std::string_view text, double x, double y, Colour colour, int first, int last) {
    Surface& logo = pics.PicLogo;
    logo.CurrentX = x;
    logo.CurrentY = y;
    logo.ForeColor = colour;
    logo.FontSize = OverlaySize;
    PrintTextInRows(logo, text, first, last);
}

// PrintOnLogoRows onto grey levels: PicLogo's pen and colour end as that print leaves them.
void PrintGreyRows(Pictures& pics, GreyPicture& onto, std::string_view text, double x, double y, Colour colour,
                   int first, int last) {
    Surface& logo = pics.PicLogo;
    logo.CurrentX = x;
    logo.CurrentY = y;
    logo.ForeColor = colour;
    logo.FontSize = OverlaySize;
    PrintGreyInRows(logo, onto, text, first, last);
}

// The rows the prints of a text at tops 50 and 55 can touch; first > last when none.
bool PairRows(Pictures& pics, std::string_view text, int& first, int& last) {
    int f1, l1, f2, l2;
    const bool a = TextRows(pics.PicLogo, text, 50, OverlaySize, f1, l1);
    const bool b = TextRows(pics.PicLogo, text, 55, OverlaySize, f2, l2);
    first = a && b ? std::min(f1, f2) : a ? f1 : b ? f2 : 0;
    last = a && b ? std::max(l1, l2) : a ? l1 : b ? l2 : -1;
    return a || b;
}

// The "Ready..." text composed on PicLogo in colour, for any background.
void ReadyOnLogo(Pictures& pics, double v, bool text, int first, int last) {
    Surface& logo = pics.PicLogo;
    // A mask of black text on black changes nothing.
    if (text && Grey(10 * v) != Black) {
        DrawFilledBox(logo, 0, first, SurfaceWidth, last, Black);
        PrintOnLogo(pics, "Ready...", 15, 55, Grey(10 * v), OverlaySize);
        PrintOnLogo(pics, "Ready...", 10, 50, Grey(10 * v), OverlaySize);
        CopySurfaceRows(pics.PicBack, logo, RasterOp::SrcPaint, first, last);
    }
    if (first <= last) DrawFilledBox(logo, 0, first, SurfaceWidth, last, logo.BackColor);
    PrintOnLogo(pics, "Ready...", 15, 55, Grey(8 * v + 64), OverlaySize);
    PrintOnLogo(pics, "Ready...", 10, 50, Grey(5 * v + 127), OverlaySize);
    CopySurfaceRows(pics.PicBack, logo, RasterOp::SrcAnd, first, last);
}

}  // namespace

void DrawReadyOverlay(const GameState& g, Pictures& pics) {
    const double v = std::max(g.StartCountdown / 2.0 - 65, 0.0);
    Surface& logo = pics.PicLogo;
    const int16_t step = static_cast<int16_t>(200 - std::min<int>(g.StartCountdown, 200));
    // The banner below clears PicLogo first, so only the rows the text is on are composed;
    // on white it covers every row outside its iris with its own picture, so only the rows
    // the iris shows are composed at all.
    int shownFirst = 0, shownLast = SurfaceHeight - 1;
    if (logo.BackColor == White && !BannerIrisRows(step, shownFirst, shownLast)) shownLast = -1;
    int first = 0, last = -1;
    const bool text = PairRows(pics, "Ready...", first, last) && std::max(first, shownFirst) <= std::min(last, shownLast);
    if (text) {
        first = std::max(first, shownFirst);
        last = std::min(last, shownLast);
    } else {
        first = shownFirst;
        last = shownFirst - 1;
    }
    // Both pictures composed as grey levels and laid on in one pass, where they are greys.
    if (IsGrey(logo.BackColor)) {
        const bool mask = text && Grey(10 * v) != Black;
        if (mask) {
            FillGreyRows(pics.OverlayMask, 0, first, last);
            PrintGreyRows(pics, pics.OverlayMask, "Ready...", 15, 55, Grey(10 * v), first, last);
            PrintGreyRows(pics, pics.OverlayMask, "Ready...", 10, 50, Grey(10 * v), first, last);
        }
        FillGreyRows(pics.OverlayPicture, static_cast<uint8_t>(logo.BackColor & 0xFF), first, last);
        PrintGreyRows(pics, pics.OverlayPicture, "Ready...", 15, 55, Grey(8 * v + 64), first, last);
        PrintGreyRows(pics, pics.OverlayPicture, "Ready...", 10, 50, Grey(5 * v + 127), first, last);
        OrThenAndGreyRows(pics.PicBack, mask ? &pics.OverlayMask : nullptr, pics.OverlayPicture, nullptr, first, last);
    } else {
        ReadyOnLogo(pics, v, text, first, last);
    }
    AndWholeRowsWithColour(pics.PicBack, logo.BackColor, shownFirst, first - 1);
    AndWholeRowsWithColour(pics.PicBack, logo.BackColor, last + 1, shownLast);
    // "Stage N" in the two runs, "延長戦" in an overtime, "Free Stage" in a Single Game.
    const BannerKind kind = g.GameMode == ModeOvertime     ? BannerOvertime
                            : g.GameMode == ModeSingleGame ? BannerFreeStage
                                                           : BannerStageNumber;
    DrawBannerFrame(g, pics, step, kind);
}

void DrawGoOverlay(const GameState& g, Pictures& pics) {
    const double s = 50 - g.StartCountdown / 2.0;
    Surface& logo = pics.PicLogo;
    // Only the band between the two boxes is left for the word to show through; the
    // boxes cover the rest of PicLogo in the end, so only the band is composed.
    int top = 0, bottom = -1;
    const int bandFirst = static_cast<int>(std::nearbyint(s + 50)) + 1;
    const int bandLast = static_cast<int>(std::nearbyint(150 - s)) - 1;
    int first = 0, last = -1;
    if (PairRows(pics, "GO!", top, bottom)) {
        first = std::max(top, bandFirst);
        last = std::min(bottom, bandLast);
    }
    // On a grey background both pictures are composed as grey levels; the band's rows of
    // the last one are written to PicLogo in the pass that lays them on the frame.
    if (IsGrey(logo.BackColor)) {
        if (first <= last) {
            FillGreyRows(pics.OverlayMask, 0, first, last);
            PrintGreyRows(pics, pics.OverlayMask, "GO!", 55 - s / 2, 55, Grey(2.5 * s + 127), first, last);
            PrintGreyRows(pics, pics.OverlayMask, "GO!", 50 - s / 2, 50, Grey(2.5 * s + 127), first, last);
            PrintGreyRows(pics, pics.OverlayMask, "GO!", s / 2 + 55, 55, Grey(5 * s), first, last);
            PrintGreyRows(pics, pics.OverlayMask, "GO!", s / 2 + 50, 50, Grey(5 * s), first, last);
        }
        GreyPicture& dark = pics.OverlayPicture;
        FillGreyRows(dark, static_cast<uint8_t>(logo.BackColor & 0xFF), bandFirst, bandLast);
        PrintGreyRows(pics, dark, "GO!", 55 - s / 2, 55, Grey(2 * s + 159), bandFirst, bandLast);
        PrintGreyRows(pics, dark, "GO!", 50 - s / 2, 50, Grey(1.25 * s + 191), bandFirst, bandLast);
        PrintGreyRows(pics, dark, "GO!", s + 55, 55, Grey(4 * s + 64), bandFirst, bandLast);
        PrintGreyRows(pics, dark, "GO!", s + 50, 50, Grey(2.5 * s + 127), bandFirst, bandLast);
        DrawFilledBox(logo, 0, 0, 300, s + 50, White);
        DrawFilledBox(logo, 0, 150 - s, 300, 200, White);
        if (first <= last) {
            OrThenAndGreyRows(pics.PicBack, nullptr, dark, &logo, bandFirst, first - 1);
            OrThenAndGreyRows(pics.PicBack, &pics.OverlayMask, dark, &logo, first, last);
            OrThenAndGreyRows(pics.PicBack, nullptr, dark, &logo, last + 1, bandLast);
        } else {
            OrThenAndGreyRows(pics.PicBack, nullptr, dark, &logo, bandFirst, bandLast);
        }
        AndWholeRowsWithColour(pics.PicBack, White, 0, bandFirst - 1);
        AndWholeRowsWithColour(pics.PicBack, White, bandLast + 1, SurfaceHeight - 1);
        return;
    }
    if (first <= last) {
        DrawFilledBox(logo, 0, first, SurfaceWidth, last, Black);
        PrintOnLogoRows(pics, "GO!", 55 - s / 2, 55, Grey(2.5 * s + 127), first, last);
        PrintOnLogoRows(pics, "GO!", 50 - s / 2, 50, Grey(2.5 * s + 127), first, last);
        PrintOnLogoRows(pics, "GO!", s / 2 + 55, 55, Grey(5 * s), first, last);
        PrintOnLogoRows(pics, "GO!", s / 2 + 50, 50, Grey(5 * s), first, last);
        CopySurfaceRows(pics.PicBack, logo, RasterOp::SrcPaint, first, last);
    }
    if (bandFirst <= bandLast) DrawFilledBox(logo, 0, bandFirst, SurfaceWidth, bandLast, logo.BackColor);
    PrintOnLogoRows(pics, "GO!", 55 - s / 2, 55, Grey(2 * s + 159), bandFirst, bandLast);
    PrintOnLogoRows(pics, "GO!", 50 - s / 2, 50, Grey(1.25 * s + 191), bandFirst, bandLast);
    PrintOnLogoRows(pics, "GO!", s + 55, 55, Grey(4 * s + 64), bandFirst, bandLast);
    PrintOnLogoRows(pics, "GO!", s + 50, 50, Grey(2.5 * s + 127), bandFirst, bandLast);
    DrawFilledBox(logo, 0, 0, 300, s + 50, White);
    DrawFilledBox(logo, 0, 150 - s, 300, 200, White);
    CopySurfaceRows(pics.PicBack, logo, RasterOp::SrcAnd, bandFirst, bandLast);
    AndWholeRowsWithColour(pics.PicBack, White, 0, bandFirst - 1);
    AndWholeRowsWithColour(pics.PicBack, White, bandLast + 1, SurfaceHeight - 1);
}
