#include "game/flow.h"
#include "game/game_state.h"

Screen RunSingleGameSetup(GameState& g, Form1& w) {
    (void)g;
    (void)w;
    return Screen::Match;
}
