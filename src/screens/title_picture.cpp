/*
 * Composes the title picture on PicLogo: the header always, and below it the menu or one category
 * of the high scores, as recordsPage selects. ShowLogoPicture then carries the finished picture to
 * PicBack and PicMain; the setup screen ends with the same call. A caller that still needs the
 * picture on PicLogo, as the tile wipe does, passes a nonzero keepOnLogo.
 */
#include "screens/title_picture.h"

#include <string>

#include "state/pictures.h"
#include "state/game_state.h"
#include "screens/text.h"

namespace {

constexpr const char* ModeItems[3] = {"5 Stages", "5 Stocks", "Single Game"};
constexpr const char* LevelItems[3] = {"強い", "並", "弱い"};
// Indexed like the score table: categories 0 to 2 are the three levels of the first mode, 3 is the
// stock mode.
constexpr const char* CategoryTitles[4] = {"5 Stages \"強い\":", "5 Stages \"並\":", "5 Stages \"弱い\":", "5 Stocks:"};
constexpr const char* RankNames[3] = {"1st", "2nd", "3rd"};

void DrawTitleHeader(Pictures& pics) {
    Surface& logo = pics.PicLogo;
    DrawLine(logo, 0, 40, 300, 40, RGB(200, 200, 200));
    DrawLine(logo, 0, 75, 300, 75, RGB(200, 200, 200));
    DrawLine(logo, 0, 85, 300, 85, RGB(200, 200, 200));
    // Three offset copies of the words make the shadowed logo; later ones cover earlier ones.
    PrintOnLogo(pics, "Round", 144, 49, RGB(220, 150, 150), 36);
    PrintOnLogo(pics, "Korrivan", 35, 25, RGB(190, 190, 190), 36);
    PrintOnLogo(pics, "Round", 142, 47, RGB(160, 125, 160), 36);
    PrintOnLogo(pics, "Korrivan", 30, 20, RGB(110, 110, 110), 36);
    PrintOnLogo(pics, "Round", 140, 45, RGB(100, 100, 220), 36);
    DrawLine(logo, 0, 80, 300, 80, RGB(120, 120, 120));
}

void DrawTitleMenu(const GameState& g, Pictures& pics, uint8_t itemsShown) {
    const bool levels = g.GameMode >= ModeFirstLevel;
    // The remainder is the chosen row in either list: 2 marks the third row, with its text at y
    // 160 and underlines at 178 and 180.
    const int k = g.GameMode % 3;
    PrintOnLogo(pics, levels ? "Com Level:" : "Game Mode:", 30, 105, RGB(80, 80, 80), 12);
    for (int item = 0; item < 3; ++item) {
        // 0 shows all three items, 1 to 3 only that one. The marker and underlines below are drawn
        // regardless, at the chosen row.
        if (itemsShown != 0 && itemsShown != item + 1) continue;
        PrintOnLogo(pics, levels ? LevelItems[item] : ModeItems[item], 100, 120 + 20 * item, RGB(80, 80, 80), 16);
    }
    const double rowY = 120 + 20 * k;
    for (double x : {70.0, 75.0, 80.0}) PrintOnLogo(pics, ">", x, rowY, RGB(100, 100, 220), 16);
    DrawLine(pics.PicLogo, 70, 138 + 20 * k, 230, 138 + 20 * k, RGB(220, 100, 100));
    DrawLine(pics.PicLogo, 70, 140 + 20 * k, 230, 140 + 20 * k, RGB(220, 100, 100));
    if (!levels) PrintOnLogo(pics, "←  Records  →", 180, 185, RGB(100, 100, 100), 10);
}

void DrawRecordsPage(const GameState& g, Pictures& pics, int c) {
    PrintOnLogo(pics, "Score Record", 30, 95, RGB(80, 80, 80), 12);
    PrintOnLogo(pics, CategoryTitles[c], 50, 115, RGB(80, 80, 80), 12);
    for (int r = 0; r < 3; ++r) {
        const double y = 135 + 20 * r;
        PrintOnLogo(pics, RankNames[r], 50, y, RGB(60, 60, 60), 12);
        // Right-aligned by counting characters, the sign of a negative number included.
        const std::string points = std::to_string(g.HighScores.HighScorePoints[c][r]);
        // Allows 9 pixels a character, measured before " pts." is added: "0" starts at 141 and
        // "120" at 123, so the suffix begins near 150 in both.
        const double x = 150 - 9 * static_cast<double>(points.size());
        PrintOnLogo(pics, points + " pts.", x, y, RGB(60, 60, 60), 12);
        const int16_t stage = g.HighScores.HighScoreStages[c][r];
        // Stage 6 is one past the last of five, so it means a full clear there; in category 3 it
        // prints as "Stage 6".
        const std::string stageText = (c <= 2 && stage == 6) ? std::string("All Clear") : "Stage " + std::to_string(stage);
        PrintOnLogo(pics, stageText, 210, y, RGB(60, 60, 60), 12);
    }
}

}  // namespace

void DrawTitleScreen(const GameState& g, Pictures& pics, uint8_t itemsShown, uint8_t keepOnLogo, uint8_t recordsPage) {
    ClearSurface(pics.PicLogo);
    pics.PicLogo.FontBold = true;
    DrawTitleHeader(pics);
    if (recordsPage == 0) {
        DrawTitleMenu(g, pics, itemsShown);
    } else if (recordsPage <= 4) {
        // Pages 1 to 4 become categories 0 to 3, the range of CategoryTitles; a higher page shows
        // the header alone.
        DrawRecordsPage(g, pics, recordsPage - 1);
    }
    if (keepOnLogo == 0) ShowLogoPicture(pics);
    pics.PicLogo.FontBold = false;
}

void ShowLogoPicture(Pictures& pics) {
    // PicLogo is the source, so it is cleared only after the copy to PicBack, from which PicMain
    // is filled.
    CopySurface(pics.PicBack, pics.PicLogo, RasterOp::SrcCopy);
    CopySurface(pics.PicMain, pics.PicBack, RasterOp::SrcCopy);
    ClearSurface(pics.PicLogo);
}
