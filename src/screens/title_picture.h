// The title screen's picture: the logo, the mode menu or a records page.
#pragma once

#include <cstdint>

struct GameState;
struct Pictures;

void DrawTitleScreen(const GameState& g, Pictures& pics, uint8_t itemsShown, uint8_t keepOnLogo, uint8_t recordsPage);
// The end of a screen picture composed on PicLogo: onto PicBack and PicMain, PicLogo cleared.
void ShowLogoPicture(Pictures& pics);
