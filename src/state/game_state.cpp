/*
 * Fills in the start-up values and lets one state be copied over another without disturbing the
 * host's clock reading.
 */
#include "state/game_state.h"

void SetDefaultGameState(GameState& g) {
    g.StageLayout = 2;
    g.PlayMode = PlayManVsCom;
    g.StageNumber = 1;
    g.GameMode = ModeFiveStages;
    g.Players[0].ComPattern = 1;
    g.Players[1].ComPattern = 2;
    g.StockSetting = 6;
    g.Players[0].ComStrength = 0;
    g.Players[1].ComStrength = 2;
    g.DrawSettings = AllDrawSettings;
}

void CopyGameCourse(const GameState& from, GameState& to) {
    // Saved first, because the whole-struct assignment below overwrites it.
    const uint32_t reading = to.LastTick;
    to = from;
    to.LastTick = reading;
}

void ClearHostClock(GameState& g) { g.LastTick = 0; }
