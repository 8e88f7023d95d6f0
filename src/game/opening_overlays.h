// "Ready..." and "GO!", composed on PicLogo and laid over the frame on PicBack.
#pragma once

struct GameState;
struct Form1;

void DrawReadyOverlay(const GameState& g, Form1& w);
void DrawGoOverlay(const GameState& g, Form1& w);
