#include "physics/collision.h"

void ResolveFighterCollision(GameState&) {}
