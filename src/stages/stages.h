// The nine stage layouts and the build that starts every match from them.
#pragma once

struct GameState;

void BuildStage(GameState& g);
