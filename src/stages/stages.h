// The nine stage layouts and the build that starts every match from them.
#pragma once

struct GameState;

// StageLayout runs from 0 to LayoutCount - 1.
constexpr int LayoutCount = 9;

void BuildStage(GameState& g);
