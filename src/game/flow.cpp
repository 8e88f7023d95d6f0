/*
 * Prepares a game and then drives it from screen to screen. StartUp seeds the random numbers, sets
 * the defaults, fetches the high scores and picks the first screen. RunGame passes that to
 * RunScreen, and whatever each screen returns is run next until one returns Quit. The screens
 * share one game state and one window, through which requests to quit or go back to the title
 * reach them.
 */
#include "game/flow.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "state/game_state.h"
#include "game/match_loop.h"
#include "game/pacing.h"
#include "game/score_saving.h"
#include "game/setup_screen.h"
#include "game/title_screen.h"
#include "state/random.h"
#include "game/script.h"
#include "scores/high_scores.h"
#include "screens/screens.h"

uint64_t ChooseSeed(const StartOptions& options) {
    return options.Seed ? *options.Seed
                        : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

Screen StartUp(GameState& g, Form1& w, const StartOptions& options) {
    // The window is already shown by its host.
    const uint64_t seed = ChooseSeed(options);
    SeedRandom(g, seed);
    // Records the seed really used, so a game seeded from the clock can be replayed too.
    if (w.Host.Recorder) RecordSeed(*w.Host.Recorder, seed, options.Online);
    w.Pics.PicBack.BackColor = RGB(250, 250, 250);
    w.Pics.PicBack.FontBold = true;
    w.Pics.PicBack.Fill = FillStyle::Solid;
    SetDefaultGameState(g);
    ShowDrawSettings(g, w.Host.Menu);
    g.OnlineSession = options.Online ? 1 : 0;
    if (options.Scores) {
        g.HighScores = *options.Scores;
        w.Host.Scores.OnDisk = g.HighScores;
        w.Host.Scores.LeftAlone = true;
    } else {
        std::string told;
        LoadHighScores(g.HighScores, w.Host.Scores, told);
        if (!told.empty()) TellPlayer(w.Host.Os, told);
    }
    // Recorded once the table is settled by either branch, so the recording holds the scores this
    // game starts with.
    if (w.Host.Recorder) RecordStartScores(*w.Host.Recorder, g.HighScores);
    SaveScores(g, w);
    if (options.Demo) {
        g.ComDrivesBoth = 1;
        w.Host.Menu.GotitleEnabled = false;
        return Screen::Match;
    }
    return Screen::Title;
}

Screen RunBackToTitle(GameState& g, Form1& w) {
    w.Host.Running = Screen::BackToTitle;
    // Cleared before the wipe; left set, Abandoned would stay true and the next screen would give
    // way at once.
    w.Host.GotitleRequested = false;
    w.Host.GoingToTitle = true;
    g.GameMode = ModeFiveStages;
    g.OvertimeOf = NoOvertime;
    PlayTransition(g, w, WipeToTitle, WipeStep);
    w.Host.GoingToTitle = false;
    // The player may quit while the wipe plays, and that wins over the title.
    return g.QuitRequested ? Screen::Quit : Screen::Title;
}

Screen RunScreen(GameState& g, Form1& w, Screen s) {
    switch (s) {
        case Screen::Title: return RunTitleScreen(g, w);
        case Screen::SingleGameSetup: return RunSingleGameSetup(g, w);
        case Screen::Match: return RunMatch(g, w);
        case Screen::BackToTitle: return RunBackToTitle(g, w);
        case Screen::Quit:
        // These values have no screen to run here; they end the game through the Quit below.
        case Screen::StartUp:
        case Screen::Paused:
        case Screen::RoundEnd:
        case Screen::EndOfGame: break;
    }
    return Screen::Quit;
}

void RunGame(GameState& g, Form1& w, Screen first) {
    for (Screen s = first; s != Screen::Quit;) s = RunScreen(g, w, s);
}
