// Composition of one match frame on PicBack.
#pragma once

#include "render/hud.h"
#include "render/shared_drawing.h"

struct GameState;
struct Pictures;

void DrawMatchFrame(const GameState& g, Pictures& pics);
void DrawStage(const GameState& g, Pictures& pics);
void DrawFighterBody(const GameState& g, Pictures& pics, int p);
void DrawAfterimages(const GameState& g, Pictures& pics);
// The rings the last match frame aged (AgeImpactCircles), as they stand after it.
void DrawImpactCircles(const GameState& g, Pictures& pics);
void DrawWallImpact(const GameState& g, Pictures& pics, int p);
