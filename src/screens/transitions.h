// The frames of the transitions between screens: the banner and the tile wipe.
#pragma once

#include <cstdint>

struct GameState;
struct Pictures;

// The two transitions: an iris closing over a banner, or a wipe of shrinking tiles. Each has
// its own kinds, which do not convert into each other's, nor from a bare number.
enum class TransitionStyle : uint8_t { Banner, TileWipe };
// What a banner shows around its iris; BannerNone (or any other value) the bare iris.
enum BannerKind : uint8_t {
    BannerNone = 0,
    BannerStageNumber = 1,
    BannerGameOver = 2,
    BannerOvertime = 3,
    BannerFreeStage = 4,
    BannerAllClear = 5,
};
// What a tile wipe uncovers; WipeToNothing (or any other value) leaves bare tiles.
enum WipeKind : uint8_t {
    WipeToNothing = 0,
    WipeToStageNumber = 1,
    WipeToChosenMode = 2,  // the title with only the chosen item
    WipeToTitle = 3,
    WipeToSetup = 4,
    WipeToSetupSecondPage = 5,
    WipeToFreeStage = 6,
};

void DrawBannerFrame(const GameState& g, Pictures& pics, int16_t step, BannerKind kind);
void DrawTileWipeFrame(const GameState& g, Pictures& pics, int16_t step, WipeKind kind);

// Frames of each transition: the tile wipe's steps run 0 to TileWipeLength, the banner's 0 to BannerLength.
constexpr int TileWipeLength = 110;
constexpr int BannerLength = 100;
// True when frame `step` of a transition, drawn straight over the picture the transition
// started from, gives what drawing frame `before` and then `step` gives: its tiles or its iris
// lie inside those of `before`.
bool TransitionFrameCovers(TransitionStyle style, int16_t before, int16_t step);
// The rows a captioned banner frame of `step` lets the picture under it show on, through its
// iris (a row more each way); with PicLogo's background white it covers every other row
// whole with its picture. False when it covers them all.
bool BannerIrisRows(int16_t step, int& first, int& last);
