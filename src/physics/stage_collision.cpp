#include "physics/stage_collision.h"

void RunStagePass(GameState&, MatchLocals&, int) {}
void RunFallOutTest(GameState&, MatchLocals&, int) {}
void LookAheadOnFloor(GameState&, MatchLocals&, int, uint8_t) {}
