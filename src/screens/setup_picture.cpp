/*
 * Composes the Single Game setup picture on PicLogo from the current settings, then shows it
 * through ShowLogoPicture unless the caller wants it kept there. The backdrop comes first because
 * it clears the surface; the page's own content, the opponent choices and the header are then
 * drawn over it. The steps share PicLogo's drawing state: bold is set once for all the texts, and
 * the fill colour stays as the last step left it. The GameState is only read.
 */
#include "screens/setup_picture.h"

#include <string>

#include "state/pictures.h"
#include "state/game_state.h"
#include "screens/title_picture.h"
#include "screens/text.h"

namespace {

constexpr const char* PatternNames[3] = {"積極的", "割と普通 ", "控え目"};
// The steps are 65 and 77, not 70, so the chosen name lands at 195, 190 or 197 after the shift in
// DrawOpponentSettings, each time inside the box that starts at 185.
constexpr double PatternX[3] = {195, 260, 337};
constexpr const char* StrengthNames[3] = {"強い", "普通", "弱い"};
constexpr double StrengthY[3] = {150, 180, 210};

void DrawSetupBackground(Pictures& pics) {
    Surface& logo = pics.PicLogo;
    ClearSurface(logo);
    logo.FontBold = true;
    logo.Fill = FillStyle::Solid;
    logo.FillColor = RGB(250, 250, 250);
    for (int i = 0; i <= 100; ++i) DrawLine(logo, 0, 2 * i, 300, 2 * i, RGB(230, 230, 230));
    // The frame is 150 by 100 with its corner at (75, 20), the offset the preview adds to its
    // halved coordinates. The second page prints time and stock in the same frame.
    DrawBox(logo, 75, 20, 225, 120, RGB(180, 180, 180));
}

void DrawStagePreview(const GameState& g, Pictures& pics) {
    Surface& logo = pics.PicLogo;
    // Half scale; the halves stay fractional so that the line's own rounding decides.
    const int count = g.SegmentCount < MaxSegments ? g.SegmentCount : MaxSegments;
    for (int k = 0; k < count; ++k) {
        const StageSegment& s = g.Segments[k];
        // The far end is the segment's last pixel, hence the - 1: Left 100 and Width 50 give a
        // line from x 125 to 149.5.
        DrawLine(logo, s.Left / 2.0 + 75, s.Top / 2.0 + 20, (s.Left + s.Width - 1) / 2.0 + 75,
                 (s.Top + s.Height - 1) / 2.0 + 20, Black);
    }
    logo.FillColor = RGB(0, 0, 250);
    DrawCircle(logo, g.Players[0].StartX / 2.0 + 75, g.Players[0].StartY / 2.0 + 20, 4, Black);
    logo.FillColor = RGB(250, 0, 0);
    DrawCircle(logo, g.Players[1].StartX / 2.0 + 75, g.Players[1].StartY / 2.0 + 20, 4, Black);
    PrintOnLogo(pics, "<<", 10, 60, RGB(120, 120, 120), 20);
    PrintOnLogo(pics, "Z", 40, 60, RGB(140, 140, 140), 20);
    PrintOnLogo(pics, ">>", 260, 60, RGB(120, 120, 120), 20);
    PrintOnLogo(pics, "C", 240, 60, RGB(140, 140, 140), 20);
}

void DrawTimeAndStocks(const GameState& g, Pictures& pics) {
    const Colour text = RGB(60, 60, 60);
    PrintOnLogo(pics, "TIME ", 85, 40, text, 12);
    PrintOnLogo(pics, ": " + std::to_string(g.TimeLimit), 155, 40, text, 12);
    // An arrow is left out at the end of the range: at 10 only "C>>" is printed, at 300 only
    // "<<Z".
    if (g.TimeLimit != 10) PrintOnLogo(pics, "<<Z", 145, 27, RGB(60, 60, 120), 10);
    if (g.TimeLimit != 300) PrintOnLogo(pics, "C>>", 195, 27, RGB(60, 60, 120), 10);
    PrintOnLogo(pics, "STOCK", 85, 80, text, 12);
    // The setting counts the stock in play; the screen shows the spare ones.
    PrintOnLogo(pics, ": " + std::to_string(static_cast<int>(g.StockSetting) - 1), 155, 80, text, 12);
    // These limits are in the setting's own count, so they show on screen as 1 and 20.
    if (g.StockSetting != 2) PrintOnLogo(pics, "<<←", 145, 67, RGB(120, 60, 60), 10);
    if (g.StockSetting != 21) PrintOnLogo(pics, "→>>", 190, 67, RGB(120, 60, 60), 10);
    PrintOnLogo(pics, "Press Space Key to Start", 80, 105, RGB(120, 120, 120), 8);
}

void DrawOpponentSettings(const GameState& g, Pictures& pics, bool firstPage) {
    Surface& logo = pics.PicLogo;
    const PlayerRecord& com = g.Players[1];
    const bool vsCom = g.PlayMode == PlayManVsCom;
    // The preview leaves the fill red for the second player's dot, so it is set again before the
    // boxes.
    logo.FillColor = RGB(240, 240, 240);

    // The box marks a choice only against the computer; in the other mode the names all stay grey.
    // It goes before the names so that they print over it.
    if (vsCom) DrawBox(logo, 185, 145, 257, 170, RGB(0, 0, 120));
    for (int k = 0; k < 3; ++k) {
        const Colour c = (k == com.ComPattern && vsCom) ? RGB(60, 60, 250) : RGB(210, 210, 210);
        // The list slides while the box stays put: with pattern 1 the names stand at 125, 190 and
        // 267, the middle one in the box.
        PrintOnLogo(pics, PatternNames[k], PatternX[k] - 70.0 * com.ComPattern, 150, c, 12);
    }
    PrintOnLogo(pics, "Com Pattern", 170, 130, RGB(60, 60, 60), 10);
    // Arrows appear on the first page only; the second prints ← and → beside the stock instead.
    if (firstPage) {
        if (com.ComPattern != 0) PrintOnLogo(pics, "←", 173, 170, RGB(60, 60, 120), 18);
        if (com.ComPattern != 2) PrintOnLogo(pics, "→", 245, 170, RGB(60, 60, 120), 18);
    }

    if (vsCom) DrawBox(logo, 50, 145, 103, 170, RGB(120, 0, 0));
    for (int k = 0; k < 3; ++k) {
        const Colour c = (k == com.ComStrength && vsCom) ? RGB(250, 60, 60) : RGB(210, 210, 210);
        // The rows are 30 apart, as is the shift, so the chosen strength is at y 150 whichever it
        // is.
        PrintOnLogo(pics, StrengthNames[k], 60, StrengthY[k] - 30.0 * com.ComStrength, c, 12);
    }
    PrintOnLogo(pics, "Com Strength", 20, 130, RGB(60, 60, 60), 10);
    if (firstPage) {
        if (com.ComStrength != 0) PrintOnLogo(pics, "↑", 25, 145, RGB(120, 60, 60), 18);
        if (com.ComStrength != 2) PrintOnLogo(pics, "↓", 25, 172, RGB(120, 60, 60), 18);
    }
}

void DrawSetupHeader(const GameState& g, Pictures& pics) {
    pics.PicLogo.FillColor = RGB(250, 250, 250);
    DrawBox(pics.PicLogo, 2, 3, 85, 19, RGB(60, 60, 60));
    PrintOnLogo(pics, "Enter Key", 10, 23, RGB(60, 60, 60), 8);
    // StageLayout counts from 0: layout 0 is shown as "No.1".
    PrintOnLogo(pics, "No." + std::to_string(g.StageLayout + 1), 255, 5, RGB(120, 120, 120), 10);
    if (g.PlayMode == PlayManVsCom) {
        PrintOnLogo(pics, "Man vs Com", 5, 5, RGB(250, 60, 60), 10);
    } else {
        PrintOnLogo(pics, "Man vs Man", 5, 5, RGB(60, 60, 250), 10);
    }
}

}  // namespace

void DrawSingleGameSetup(const GameState& g, Pictures& pics, uint8_t page, uint8_t keepOnLogo) {
    DrawSetupBackground(pics);
    if (page == 0) {
        DrawStagePreview(g, pics);
    } else {
        DrawTimeAndStocks(g, pics);
    }
    DrawOpponentSettings(g, pics, page == 0);
    DrawSetupHeader(g, pics);
    if (keepOnLogo == 0) ShowLogoPicture(pics);
    // Cleared only after the last text, since the helpers rely on the bold set with the
    // background.
    pics.PicLogo.FontBold = false;
}
