// The collision between the two fighters that scores points.
#pragma once

struct GameState;

void ResolveFighterCollision(GameState& g);
