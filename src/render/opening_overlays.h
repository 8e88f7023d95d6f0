// "Ready..." and "GO!", composed on PicLogo and laid over the frame on PicBack.
#pragma once

struct GameState;
struct Pictures;

// Also plays the stage banner's frame over it.
void DrawReadyOverlay(const GameState& g, Pictures& pics);
// Leaves its last mask on PicLogo, which the round end prints over.
void DrawGoOverlay(const GameState& g, Pictures& pics);
