/*
 * Empty bodies: the four drawing calls leave everything as it was, and PlayTransition answers
 * false without playing a frame.
 */
#include "screens/screens.h"

void DrawTitleScreen(GameState&, Form1&, uint8_t, uint8_t, uint8_t) {}
void DrawSingleGameSetup(GameState&, Form1&, uint8_t, uint8_t) {}
void DrawBannerFrame(GameState&, Form1&, int16_t, uint8_t) {}
void DrawTileWipeFrame(GameState&, Form1&, int16_t, uint8_t) {}
bool PlayTransition(GameState&, Form1&, uint8_t, uint8_t, int16_t) { return false; }
