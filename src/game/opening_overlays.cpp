#include "game/opening_overlays.h"

void DrawReadyOverlay(const GameState&, Form1&) {}
void DrawGoOverlay(const GameState&, Form1&) {}
