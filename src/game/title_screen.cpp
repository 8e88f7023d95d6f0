#include "game/flow.h"
#include "game/game_state.h"

Screen RunTitleScreen(GameState& g, Form1& w) {
    (void)w;
    // Until the title screen lands: straight into a Single Game with its defaults.
    g.StockSetting = 6;
    g.StageNumber = 0;
    g.TimeLimit = 120;
    g.StageLayout = 0;
    g.Players[1].ComStrength = 1;
    g.Players[1].ComPattern = 1;
    g.GameMode = ModeSingleGame;
    g.TotalScore = 0;
    w.Menu.GotitleEnabled = true;
    return Screen::Match;
}
