#include "screens/transitions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "state/pictures.h"
#include "state/game_state.h"
#include "screens/setup_picture.h"
#include "screens/title_picture.h"
#include "screens/text.h"

namespace {

constexpr int TileColumns = 31;
constexpr int TileCount = 651;  // 31 columns by 21 rows
constexpr double IrisX = 150;
constexpr double IrisY = 100;
constexpr double IrisAspect = 0.66;

// A caption in two copies, a light one below right of the dark one, between rule lines.
struct Caption {
    double X;  // of the light copy; the dark copy stands 5 pixels up and left
    double Y;
    int16_t Size;
    double LineY[2];
    int LineCount;
};

void DrawCaption(Pictures& pics, const std::string& text, const Caption& c) {
    PrintOnLogo(pics, text, c.X, c.Y, RGB(200, 200, 200), c.Size);
    PrintOnLogo(pics, text, c.X - 5, c.Y - 5, RGB(120, 120, 120), c.Size);
    for (int i = 0; i < c.LineCount; ++i) DrawLine(pics.PicLogo, 0, c.LineY[i], 300, c.LineY[i], RGB(120, 120, 120));
}

std::string StageCaption(const GameState& g) { return "Stage " + std::to_string(g.StageNumber); }

constexpr Caption StageCaptionPlace{50, 65, 48, {60, 135}, 2};
constexpr Caption FreeStageCaptionPlace{40, 75, 36, {60, 135}, 2};

bool HasBannerCaption(BannerKind kind) { return kind >= BannerStageNumber && kind <= BannerAllClear; }

void DrawBannerCaption(const GameState& g, Pictures& pics, BannerKind kind) {
    switch (kind) {
        case BannerStageNumber: DrawCaption(pics, StageCaption(g), StageCaptionPlace); break;
        case BannerGameOver: DrawCaption(pics, "GAME OVER", {20, 80, 36, {130, 0}, 1}); break;
        case BannerOvertime: DrawCaption(pics, "延長戦", {80, 80, 36, {130, 0}, 1}); break;
        case BannerFreeStage: DrawCaption(pics, "Free Stage", FreeStageCaptionPlace); break;
        case BannerAllClear: DrawCaption(pics, "ALL CLEAR!", {30, 75, 36, {60, 135}, 2}); break;
        default: break;
    }
}

bool HasWipePicture(WipeKind kind) { return kind >= WipeToStageNumber && kind <= WipeToFreeStage; }

void DrawWipePicture(const GameState& g, Pictures& pics, WipeKind kind) {
    switch (kind) {
        case WipeToStageNumber: DrawCaption(pics, StageCaption(g), StageCaptionPlace); break;
        case WipeToChosenMode: DrawTitleScreen(g, pics, static_cast<uint8_t>(g.GameMode % 10 % 3 + 1), 1, 0); break;
        case WipeToTitle: DrawTitleScreen(g, pics, 0, 1, 0); break;
        case WipeToSetup: DrawSingleGameSetup(g, pics, 0, 1); break;
        case WipeToSetupSecondPage: DrawSingleGameSetup(g, pics, 1, 1); break;
        case WipeToFreeStage: DrawCaption(pics, "Free Stage", FreeStageCaptionPlace); break;
        default: break;
    }
}

// The tiles, 31 columns by 21 rows of boxes from (10 c - 5, 10 r - 5) to (10 c + 5 - shrink,
// 10 r + 5 - shrink), corners in either order: every column with every row, so a grid.
TileGrid TilesOfWipe(int shrink) {
    TileGrid grid;
    auto mark = [shrink](auto& marks, int count) {
        const int last = static_cast<int>(marks.size()) - 1;
        for (int k = 0; k < count; ++k) {
            const int a = 10 * k - 5, b = 10 * k + 5 - shrink;
            for (int i = std::max(std::min(a, b), 0); i <= std::min(std::max(a, b), last); ++i) marks[i] = true;
        }
    };
    mark(grid.Columns, TileColumns);
    mark(grid.Rows, TileCount / TileColumns);
    return grid;
}

}  // namespace

void DrawBannerFrame(const GameState& g, Pictures& pics, int16_t step, BannerKind kind) {
    Surface& logo = pics.PicLogo;
    logo.Fill = FillStyle::Solid;
    const double b = std::nearbyint(step / 1.8);
    const double r = b * b / 7;
    if (b >= 1) logo.FillColor = Black;
    // Without a caption the iris mask stays on PicLogo: the round end prints over it.
    if (!HasBannerCaption(kind)) {
        ClearSurface(logo);
        if (b >= 1) DrawCircle(logo, IrisX, IrisY, r, Black, IrisAspect);
        CopySurface(pics.PicBack, logo, RasterOp::SrcPaint);
        return;
    }
    // The caption's picture replaces PicLogo whole, so the mask (clear, a black iris) is
    // ORed on without being drawn there first, in the same pass as the picture's AND copy.
    ClearSurface(logo);
    logo.FillColor = White;
    DrawBannerCaption(g, pics, kind);
    // Drawn even when b is 0; the caption shows only outside the iris.
    DrawCircle(logo, IrisX, IrisY, r, White, IrisAspect);
    if (b >= 1)
        OrAroundDiscThenAnd(pics.PicBack, logo.BackColor, logo, IrisX, IrisY, r, IrisAspect);
    else
        OrThenAnd(pics.PicBack, logo.BackColor, logo);
    logo.FillColor = Black;
}

void DrawTileWipeFrame(const GameState& g, Pictures& pics, int16_t step, WipeKind kind) {
    Surface& logo = pics.PicLogo;
    const TileGrid tiles = TilesOfWipe(step / 10);  // truncated toward zero
    // PicBack is ORed with black tiles on a cleared PicLogo. Without a picture that mask stays
    // on PicLogo; with one, PicLogo is cleared again for it, so the mask is only ORed on, in
    // the pass that fills the picture's white tiles and ANDs it on.
    if (!HasWipePicture(kind)) {
        ClearTilesThenOr(pics.PicBack, logo, tiles);
        return;
    }
    ClearSurface(logo);
    logo.FillColor = White;
    DrawWipePicture(g, pics, kind);
    OrAroundTilesThenFillAndAnd(pics.PicBack, logo.BackColor, logo, tiles, White);
    logo.FillColor = Black;
}

bool TransitionFrameCovers(TransitionStyle style, int16_t before, int16_t step) {
    if (style == TransitionStyle::TileWipe) {
        // Past a shrink of 10 a tile's corners cross, and it grows again.
        const int shrink = step / 10;
        return shrink >= before / 10 && shrink <= 10;
    }
    return std::nearbyint(step / 1.8) <= std::nearbyint(before / 1.8);
}

bool BannerIrisRows(int16_t step, int& first, int& last) {
    const double b = std::nearbyint(step / 1.8);
    if (b < 1) return false;
    // The half-height DrawCircle gives the iris, rounded as it rounds it.
    const double halfHeight = std::nearbyint(b * b / 7 * IrisAspect);
    first = static_cast<int>(std::max(IrisY - halfHeight - 1, 0.0));
    last = static_cast<int>(std::min(IrisY + halfHeight + 1, SurfaceHeight - 1.0));
    return true;
}
