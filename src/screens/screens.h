// Pictures of the title and setup screens, and the frames of the transitions between screens.
#pragma once

#include <cstdint>

struct GameState;
struct Pictures;

void DrawTitleScreen(const GameState& g, Pictures& pics, uint8_t itemsShown, uint8_t keepOnLogo, uint8_t recordsPage);
void DrawSingleGameSetup(const GameState& g, Pictures& pics, uint8_t page, uint8_t keepOnLogo);
void DrawBannerFrame(const GameState& g, Pictures& pics, int16_t step, uint8_t kind);
void DrawTileWipeFrame(const GameState& g, Pictures& pics, int16_t step, uint8_t kind);
// Frames of each transition: the tile wipe's steps run 0 to TileWipeLength, the banner's 0 to BannerLength.
constexpr int TileWipeLength = 110;
constexpr int BannerLength = 100;
// True when frame `step` of a transition, drawn straight over the picture the transition
// started from, gives what drawing frame `before` and then `step` gives: its tiles or its iris
// lie inside those of `before`.
bool TransitionFrameCovers(bool tileWipe, int16_t before, int16_t step);

// The end of a screen picture composed on PicLogo: onto PicBack and PicMain, PicLogo cleared.
void ShowLogoPicture(Pictures& pics);
