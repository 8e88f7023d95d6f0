// "Ready..." and "GO!", composed on PicLogo and laid over the frame on PicBack.
#pragma once

struct GameState;
struct Form1;

// Also plays the stage banner's frame; GameState is not const for its sake only.
void DrawReadyOverlay(GameState& g, Form1& w);
// Leaves its last mask on PicLogo, which the round end prints over.
void DrawGoOverlay(const GameState& g, Form1& w);
