#include "game/round_end.h"

#include "game/game_state.h"

Screen RunRoundEnd(GameState& g, Form1& w) {
    (void)w;
    // Until the round end lands: a finished match starts the next one.
    return g.QuitRequested ? Screen::Quit : Screen::Match;
}

void AnimateRoundScores(GameState&, Form1&) {}
