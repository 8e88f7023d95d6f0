#include "ai/computer.h"

void DecideComAction(GameState&, MatchLocals&, int) {}
