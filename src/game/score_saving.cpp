/*
 * Saves the high scores unless the session is online; of several failures in a row only the first
 * can be told, and a success resets that.
 */
#include "game/score_saving.h"

#include <string>

#include "game/form.h"
#include "game/platform/platform.h"
#include "state/game_state.h"
#include "scores/high_scores.h"

void SaveScores(GameState& g, Form1& w) {
    if (g.OnlineSession) return;
    std::string error;
    if (SaveHighScores(g.HighScores, g.RandomState, w.Host.Scores, error)) {
        w.Host.Scores.FailureTold = false;
        return;
    }
    if (!w.Host.Scores.FailureTold && !error.empty()) TellPlayer(w.Host.Os, error);
    w.Host.Scores.FailureTold = true;
}

