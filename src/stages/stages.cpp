#include "stages/stages.h"

void BuildStage(GameState&) {}
