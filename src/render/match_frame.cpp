#include "render/match_frame.h"

#include "game/form.h"
#include "game/game_state.h"

void DrawMatchFrame(GameState&, Form1& w) { ClearSurface(w.PicBack); }
void DrawAfterimages(const GameState&, Form1&) {}
void AdvanceImpactCircles(GameState&, Form1&) {}
void DrawWallImpact(const GameState&, Form1&, int) {}
void DrawFighterLabels(const GameState&, Form1&, int) {}
void DrawHud(const GameState&, Form1&) {}
