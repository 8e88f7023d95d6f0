// Pictures of the title and setup screens, and the transitions between screens.
#pragma once

#include <cstdint>

struct GameState;
struct Form1;

void DrawTitleScreen(GameState& g, Form1& w, uint8_t itemsShown, uint8_t keepOnLogo, uint8_t recordsPage);
void DrawSingleGameSetup(GameState& g, Form1& w, uint8_t page, uint8_t keepOnLogo);
void DrawBannerFrame(GameState& g, Form1& w, int16_t step, uint8_t kind);
void DrawTileWipeFrame(GameState& g, Form1& w, int16_t step, uint8_t kind);
// Plays a whole transition; true when the caller must stop (quit, or back to the title).
bool PlayTransition(GameState& g, Form1& w, uint8_t tileWipe, uint8_t kind, int16_t stepSize);

// The end of a screen picture composed on PicLogo: onto PicBack and PicMain, PicLogo cleared.
void ShowLogoPicture(Form1& w);
