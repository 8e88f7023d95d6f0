// The frames of the transitions between screens: the banner and the tile wipe.
#pragma once

#include <cstdint>

struct GameState;
struct Pictures;

void DrawBannerFrame(const GameState& g, Pictures& pics, int16_t step, uint8_t kind);
void DrawTileWipeFrame(const GameState& g, Pictures& pics, int16_t step, uint8_t kind);
// Transition styles: an iris closing over a banner, or a wipe of shrinking tiles.
constexpr uint8_t BannerStyle = 0;
constexpr uint8_t TileWipeStyle = 1;
// What a banner shows around its iris.
constexpr uint8_t BannerStageNumber = 1;
constexpr uint8_t BannerGameOver = 2;
constexpr uint8_t BannerOvertime = 3;
constexpr uint8_t BannerFreeStage = 4;
constexpr uint8_t BannerAllClear = 5;
// What a tile wipe uncovers.
constexpr uint8_t WipeToStageNumber = 1;
constexpr uint8_t WipeToChosenMode = 2;  // the title with only the chosen item
constexpr uint8_t WipeToTitle = 3;
constexpr uint8_t WipeToSetup = 4;
constexpr uint8_t WipeToSetupSecondPage = 5;
constexpr uint8_t WipeToFreeStage = 6;

// Frames of each transition: the tile wipe's steps run 0 to TileWipeLength, the banner's 0 to BannerLength.
constexpr int TileWipeLength = 110;
constexpr int BannerLength = 100;
// True when frame `step` of a transition, drawn straight over the picture the transition
// started from, gives what drawing frame `before` and then `step` gives: its tiles or its iris
// lie inside those of `before`.
bool TransitionFrameCovers(bool tileWipe, int16_t before, int16_t step);
// The rows a captioned banner frame of `step` lets the picture under it show on, through its
// iris (a row more each way); with PicLogo's background white it covers every other row
// whole with its picture. False when it covers them all.
bool BannerIrisRows(int16_t step, int& first, int& last);
