/*
 * Runs the title menu, one turn of the loop per frame, until a mode is started or the game is
 * stopped. g.GameMode is both the cursor and the choice: below 3 it is a mode, from 3 to 5 a level
 * of 5 Stages. Two counters, `repeat` for moving and `confirm` for choosing, keep a held key from
 * acting on every frame. Space on anything but 5 Stages goes to StartChosenMode, which applies the
 * settings, plays the wipes and answers the next screen.
 */
#include "game/title_screen.h"

#include "state/game_state.h"
#include "game/pacing.h"
#include "game/score_saving.h"
#include "screens/screens.h"
#include "stages/stages.h"

namespace {

// Keys the title screen reads, each queried once per frame.
struct TitleKeys {
    bool Space, Shift, Next, Previous, Left, Right;
};

// Each key is read into its own variable first: joined directly with ||, the second query would be
// skipped whenever the first key is down.
TitleKeys ReadTitleKeys(Form1& w) {
    TitleKeys k;
    k.Space = QueryKey(w, Vk::Space) != 0;
    k.Shift = QueryKey(w, Vk::Shift) != 0;
    const bool c = QueryKey(w, Vk::C) != 0;
    const bool down = QueryKey(w, Vk::Down) != 0;
    const bool z = QueryKey(w, Vk::Z) != 0;
    const bool up = QueryKey(w, Vk::Up) != 0;
    k.Next = c || down;
    k.Previous = z || up;
    k.Left = QueryKey(w, Vk::Left) != 0;
    k.Right = QueryKey(w, Vk::Right) != 0;
    return k;
}

// The settings of the mode under the cursor `m` (a level 3..5 stands for 5 Stages).
void ApplyModeSettings(GameState& g, uint8_t m) {
    // The level becomes the opponent's strength: level 4 gives 1.
    if (m >= 3) {
        g.StockSetting = 6;
        g.StageNumber = 1;
        g.TimeLimit = 120;
        g.Players[1].ComStrength = static_cast<uint8_t>(m - 3);
    } else if (m == ModeFiveStocks) {
        g.StockSetting = 3;
        g.Players[0].Stocks = 5;
        g.StageNumber = 1;
        g.Players[1].ComStrength = 2;
        g.TimeLimit = 60;
    } else if (m == ModeSingleGame) {
        g.StockSetting = 6;
        g.StageNumber = 0;
        g.TimeLimit = 120;
        g.StageLayout = 0;
        BuildStage(g);
        g.Players[1].ComStrength = 1;
        g.Players[1].ComPattern = 1;
    }
}

// Space on a level, on 5 Stocks or on Single Game: settings, the two wipes, then the game.
Screen StartChosenMode(GameState& g, Form1& w) {
    // Must come before GameMode is folded back to ModeFiveStages below, since the level is read
    // from it.
    ApplyModeSettings(g, g.GameMode);
    g.OvertimeOf = NoOvertime;  // a new game has no draw pending
    g.TotalScore = 0;
    w.Host.Menu.GotitleEnabled = true;
    if (PlayTransition(g, w, WipeToChosenMode, ChosenModeWipeStep)) return StopScreen(g);
    // Passes 1 to 3 for the chosen row, where the menu loop passes 0. Level 4 gives 4 % 3 + 1 = 2.
    DrawTitleScreen(g, w.Pics, static_cast<uint8_t>(g.GameMode % 3 + 1), 0, 0);
    RefreshMain(w);
    WaitFrame(g, w, 500);
    if (Abandoned(w)) return StopScreen(g);
    const bool single = g.GameMode == ModeSingleGame;
    if (PlayTransition(g, w, single ? WipeToSetup : WipeToStageNumber, WipeStep)) return StopScreen(g);
    // The level now lives on in ComStrength, so GameMode can name the mode again.
    if (g.GameMode >= ModeFirstLevel) g.GameMode = ModeFiveStages;
    return single ? Screen::SingleGameSetup : Screen::Match;
}

}  // namespace

Screen RunTitleScreen(GameState& g, Form1& w) {
    w.Host.Running = Screen::Title;
    ClearSurface(w.Pics.PicBack);
    SaveScores(g, w);
    w.Host.Menu.GotitleEnabled = false;
    if (g.GameMode >= ModeFirstLevel) g.GameMode = ModeFiveStages;
    uint8_t recordsPage = 0;
    // Runs from 1 to 14, then rests at 0, which lets a direction key act. A move sets it to 1, so
    // a held key moves again 14 frames later.
    uint8_t repeat = 1;
    uint8_t confirm = 30;
    // Every frame draws the whole title anew.
    const ComposeOnReturn composeLast{w};
    for (;;) {
        WaitFrame(g, w, FrameMilliseconds);
        if (Abandoned(w)) return StopScreen(g);
        if (repeat != 0) repeat = static_cast<uint8_t>((repeat + 1) % 15);
        // Counts down whatever the repeat counter is: the first 29 frames depend on it.
        if (confirm > 0) --confirm;
        const TitleKeys k = ReadTitleKeys(w);

        if (k.Space && confirm == 0 && recordsPage == 0) {
            // Keeps the Space that opens the level choice from also starting a level while it is
            // still held, and Shift from closing the choice in the same frame.
            confirm = 15;
            if (g.GameMode != ModeFiveStages) return StartChosenMode(g, w);
            g.GameMode = ModeFirstLevel;
        }
        if (k.Shift && confirm == 0 && g.GameMode >= ModeFirstLevel) {
            g.GameMode = ModeFiveStages;
            confirm = 15;
        }
        if (k.Next && repeat == 0 && recordsPage == 0) {
            // Moves within a group of three and wraps there: 2 goes to 0, and 5 goes to 3.
            g.GameMode = static_cast<uint8_t>(3 * (g.GameMode / 3) + (g.GameMode + 1) % 3);
            repeat = 1;
        }
        if (k.Previous && repeat == 0 && recordsPage == 0) {
            // Adding 2 modulo 3 is one step back without going negative: 3 goes to 5.
            g.GameMode = static_cast<uint8_t>(3 * (g.GameMode / 3) + (g.GameMode + 2) % 3);
            repeat = 1;
        }
        // Pages turn only from the mode menu, not the level choice. Page 0 is the menu itself, and
        // Left from it wraps to page 4.
        if (k.Left && repeat == 0 && g.GameMode < ModeFirstLevel) {
            recordsPage = static_cast<uint8_t>((recordsPage + 4) % 5);
            repeat = 1;
        }
        if (k.Right && repeat == 0 && g.GameMode < ModeFirstLevel) {
            recordsPage = static_cast<uint8_t>((recordsPage + 1) % 5);
            repeat = 1;
        }
        if (g.QuitRequested) return Screen::Quit;
        DrawLoopFrame(g, w, [recordsPage](const GameState& s, Pictures& pics) {
            DrawTitleScreen(s, pics, 0, 0, recordsPage);
        });
        RefreshMain(w);
    }
}
