#include "physics/movement.h"

void RunFighterPass(GameState&, MatchLocals&, int) {}
