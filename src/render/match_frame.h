// Composition of one match frame on PicBack.
#pragma once

struct GameState;
struct Form1;

void DrawMatchFrame(GameState& g, Form1& w);
void DrawAfterimages(const GameState& g, Form1& w);
// The one drawing step that writes game state: the circles age only when drawn.
void AdvanceImpactCircles(GameState& g, Form1& w);
void DrawWallImpact(const GameState& g, Form1& w, int p);
void DrawFighterLabels(const GameState& g, Form1& w, int p);
void DrawHud(const GameState& g, Form1& w);
