/*
 * Plays scripted keys on the title through the headless game and checks where the cursor goes,
 * what settings a choice writes and which screen follows. Most tests hand FlowRun a key script and
 * a list of waits, then read the state dumps taken at those waits. Since a dump shows the state
 * before its frame acts, a change made in frame N is pinned by a pair of dumps, at N and N + 1.
 * The records pages are compared as pictures instead, and the last test calls the title screen
 * directly on a state prepared by hand.
 */
#include <gtest/gtest.h>

#include "flow_helpers.h"
#include "game/title_screen.h"
#include "screens/screens.h"

namespace {

// A state dump at wait N shows what frames 1 to N - 1 of the title left.
TEST(TitleFlow, SpaceWaitsOutTheFirst29FramesAnd14AfterActing) {
    FlowRun run("held");
    // Held from the start: opens the level choice in frame 30, starts "強い" in frame 45.
    run.Play(Hold("space", 1, 200), {30, 31, 45, 46, 45 + ModeStartWaits, 46 + ModeStartWaits});
    EXPECT_EQ(run.At(30)["GameMode"], 0) << "frames 1 to 29 ignore Space";
    EXPECT_EQ(run.At(31)["GameMode"], 3) << "frame 30 opens the level choice";
    EXPECT_EQ(run.At(45)["GameMode"], 3) << "the next 14 frames ignore it again";
    // Frame 45 writes the new game's settings at once, while the screen stays on the title until
    // the wipes and the pause have played.
    EXPECT_EQ(run.At(46)["MenuGotitleEnabled"], 1);
    EXPECT_EQ(run.At(46)["StockSetting"], 6);
    EXPECT_EQ(run.At(46)["TimeLimit"], 120);
    EXPECT_EQ(run.At(46)["StageNumber"], 1);
    EXPECT_EQ(run.At(46)["Players"][1]["ComStrength"], 0) << "level 強い";
    EXPECT_EQ(run.ScreenAt(45 + ModeStartWaits), "Title") << "both wipes and the pause play first";
    EXPECT_EQ(run.ScreenAt(46 + ModeStartWaits), "Match");
    EXPECT_EQ(run.At(46 + ModeStartWaits)["GameMode"], 0) << "a level counts as 5 Stages";

    // The same limit from the other side: a single frame's tap shows that an early press is
    // dropped, not kept until the title listens.
    struct Case {
        const char* Name;
        uint32_t TapWait;
        long long GameMode;
    } cases[] = {{"a tap in frame 29 is lost", 29, 0}, {"a tap in frame 30 acts", 30, 3}};
    for (const Case& c : cases) {
        FlowRun tap(std::string("tap") + std::to_string(c.TapWait));
        // The key goes down at the first wait and up at the second, so it is held for exactly one
        // frame.
        tap.Play(Hold("space", c.TapWait, c.TapWait + 1), {40});
        EXPECT_EQ(tap.At(40)["GameMode"], c.GameMode) << c.Name;
    }
}

TEST(TitleFlow, HeldCursorKeyMovesOnceEvery14Frames) {
    struct Case {
        const char* Key;
        // The menu has three entries and wraps: down goes 0, 1, 2, 0 and up goes 0, 2, 1, 0. C
        // doubles as down and Z as up.
        long long Modes[3];  // after frames 14, 28, 42
    } cases[] = {{"down", {1, 2, 0}}, {"c", {1, 2, 0}}, {"up", {2, 1, 0}}, {"z", {2, 1, 0}}};
    for (const Case& c : cases) {
        FlowRun run(c.Key);
        run.Play(Hold(c.Key, 1, 50), {14, 15, 28, 29, 42, 43});
        for (int i = 0; i < 3; ++i) {
            // Frames 14, 28 and 42. The dump at the frame must still show the previous entry and
            // the one after it the new entry, so a step that is one frame early or late fails.
            const uint32_t frame = 14 * (i + 1);
            EXPECT_EQ(run.At(frame)["GameMode"], i == 0 ? 0 : c.Modes[i - 1]) << c.Key << " before frame " << frame;
            EXPECT_EQ(run.At(frame + 1)["GameMode"], c.Modes[i]) << c.Key << " after frame " << frame;
        }
    }
}

TEST(TitleFlow, LevelChoiceWrapsWithinItsThreeEntriesUntilShift) {
    struct Case {
        const char* Key;
        // The levels are modes 3 to 5 and the choice opens on 3. The key goes down in frame 31 and
        // moves at once, then every 14 frames.
        long long Modes[4];  // after frames 31, 45, 59, 73
    } cases[] = {{"down", {4, 5, 3, 4}}, {"up", {5, 4, 3, 5}}};
    for (const Case& c : cases) {
        FlowRun run(c.Key);
        // Space opens the level choice in frame 30; Shift closes it in frame 80.
        run.Play(Join({Hold("space", 30, 31), Hold(c.Key, 31, 78), Hold("shift", 80, 81)}), {32, 46, 60, 74, 80, 81});
        const uint32_t after[] = {32, 46, 60, 74};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(run.At(after[i])["GameMode"], c.Modes[i]) << c.Key << " " << i;
        // The cursor key is released at wait 78, ahead of a fifth step, so Shift finds the cursor
        // where the fourth step left it.
        EXPECT_EQ(run.At(80)["GameMode"], c.Modes[3]);
        EXPECT_EQ(run.At(81)["GameMode"], 0) << "Shift returns to the mode menu on 5 Stages";
    }
}

// The last picture the title drew before the script ran out, against the page drawn directly.
TEST(TitleFlow, RecordsPagesTurnBothWaysAndBlockTheMenuKeys) {
    // Five pages form a ring with the menu as page 0. Held right gives 1, 2, 3, 4, 0 and held left
    // gives 4, 3, 2, 1, 0, so the fifth turn, by wait 74, is back on the menu.
    struct Case {
        const char* Name;
        const char* Key;
        uint32_t Until;  // the key is held from wait 1; the run ends here
        uint8_t Page;
    } cases[] = {
        {"right once", "right", 20, 1}, {"right four times", "right", 60, 4}, {"right from page 4", "right", 74, 0},
        {"left once", "left", 20, 4},   {"left four times", "left", 60, 1},   {"left from page 1", "left", 74, 0},
    };
    HeadlessGame reference;
    SetDefaultGameState(reference.G());
    for (const Case& c : cases) {
        FlowRun run(c.Key + std::to_string(c.Until));
        run.Play(Hold(c.Key, 1, c.Until), {});
        // The records pages print the scores, so the reference takes over those of the run;
        // otherwise the pictures could differ in their numbers alone.
        for (int cat = 0; cat < 4; ++cat)
            for (int r = 0; r < 3; ++r) {
                reference.G().HighScores.HighScorePoints[cat][r] = run.Game.G().HighScores.HighScorePoints[cat][r];
                reference.G().HighScores.HighScoreStages[cat][r] = run.Game.G().HighScores.HighScoreStages[cat][r];
            }
        DrawTitleScreen(reference.G(), reference.W().Pics, 0, 0, c.Page);
        EXPECT_TRUE(reference.W().Pics.PicMain.Pixels == run.Game.W().Pics.PicMain.Pixels) << c.Name << ": page " << int(c.Page);
    }
    // A guard for the comparisons above: if two pages looked alike, a match would not prove which
    // page was shown.
    HeadlessGame menu;
    DrawTitleScreen(reference.G(), menu.W().Pics, 0, 0, 1);
    DrawTitleScreen(reference.G(), reference.W().Pics, 0, 0, 0);
    EXPECT_FALSE(menu.W().Pics.PicMain.Pixels == reference.W().Pics.PicMain.Pixels) << "the pages tell apart";

    // On a records page Space and the cursor keys do nothing.
    FlowRun blocked("blocked");
    // Space comes after the 29 frames that ignore it and down is held for 20 frames, longer than
    // one cursor step, so on the menu both would have acted.
    blocked.Play(Join({Hold("right", 1, 15), Hold("space", 35, 36), Hold("down", 40, 60)}), {70});
    EXPECT_EQ(blocked.At(70)["GameMode"], 0);
    EXPECT_EQ(blocked.ScreenAt(70), "Title");
}

TEST(TitleFlow, EachModeStartsWithItsSettings) {
    struct Case {
        const char* Name;
        std::vector<std::pair<uint32_t, std::string>> Keys;
        uint32_t SpaceFrame;  // the frame whose Space starts the game
        // Stocks is the StockSetting, not what player 1 has: in 5 Stocks the setting is 3 while he
        // starts with 5. Strength runs with the level entries: mode 3 gives 0, 4 gives 1 and 5
        // gives 2.
        long long Stocks, Stage, Time, Strength, Mode;
        const char* Next;
    } cases[] = {
        {"5 Stages 並", Join({Hold("space", 30, 31), Hold("down", 31, 32), Hold("space", 45, 46)}), 45, 6, 1, 120, 1,
         ModeFiveStages, "Match"},
        {"5 Stages 弱い", Join({Hold("space", 30, 31), Hold("up", 31, 32), Hold("space", 45, 46)}), 45, 6, 1, 120, 2,
         ModeFiveStages, "Match"},
        {"5 Stocks", Join({Hold("down", 1, 15), Hold("space", 30, 31)}), 30, 3, 1, 60, 2, ModeFiveStocks, "Match"},
        {"Single Game", ChooseSingleGame(), 30, 6, 0, 120, 1, ModeSingleGame, "SingleGameSetup"},
    };
    for (const Case& c : cases) {
        FlowRun run(std::to_string(c.SpaceFrame) + c.Next + std::to_string(c.Stage));
        // `during` is the first dump after the choice, with the settings written but the title
        // still up. `next` is the first dump on the following screen. For Space in frame 45 they
        // are 46 and 46 + ModeStartWaits.
        const uint32_t during = c.SpaceFrame + 1, next = c.SpaceFrame + ModeStartWaits + 1;
        run.Play(c.Keys, {c.SpaceFrame, during, next});
        EXPECT_EQ(run.At(c.SpaceFrame)["MenuGotitleEnabled"], 0) << c.Name << ": disabled on the title";
        EXPECT_EQ(run.At(during)["MenuGotitleEnabled"], 1) << c.Name;
        EXPECT_EQ(run.At(during)["StockSetting"], c.Stocks) << c.Name;
        EXPECT_EQ(run.At(during)["StageNumber"], c.Stage) << c.Name;
        EXPECT_EQ(run.At(during)["TimeLimit"], c.Time) << c.Name;
        EXPECT_EQ(run.At(during)["Players"][1]["ComStrength"], c.Strength) << c.Name;
        EXPECT_EQ(run.At(during)["TotalScore"], 0) << c.Name;
        EXPECT_EQ(run.ScreenAt(next), c.Next) << c.Name;
        EXPECT_EQ(run.At(next)["GameMode"], c.Mode) << c.Name;
        if (c.Mode == ModeFiveStocks) {
            EXPECT_EQ(run.At(during)["Players"][0]["Stocks"], 5) << "player 1 starts with 5";
        }
        if (c.Mode == ModeSingleGame) {
            EXPECT_EQ(run.At(during)["StageLayout"], 0);
            EXPECT_EQ(run.At(during)["Players"][1]["ComPattern"], 1);
            EXPECT_EQ(run.At(during)["PlayMode"], 0);
        }
    }
}

// The title screen entered with a game's leftovers: F7 is dead on it, and a new game
// starts from nothing.
TEST(TitleFlow, ModeChoiceClearsTheLastGame) {
    FlowRun run("leftovers");
    GameState& g = run.Game.G();
    SetDefaultGameState(g);
    g.GameMode = 4;  // back from a 5 Stages game at "並": the cursor goes to "5 Stages"
    g.TotalScore = 777;
    g.OvertimeOf = ModeFiveStocks;
    // Left enabled on purpose, so that the dump at wait 2 shows the title itself switching it off.
    run.Game.W().Host.Menu.GotitleEnabled = true;
    // Down is pressed only at wait 6 yet still moves in frame 14: the delay counts from the
    // title's first frame, not from the press. The close at wait 200 keeps a title that starts no
    // game from running on.
    run.Attach(Join({{{5, "menu gotitle"}, {200, "close"}}, Hold("down", 6, 20), Hold("space", 30, 31)}), {2, 6});
    // Returns only when the title is left, so the dumps are read after it and `g` then holds the
    // state the match would start from.
    EXPECT_EQ(RunTitleScreen(g, run.Game.W()), Screen::Match);
    run.ReadDumps({2, 6});
    EXPECT_EQ(run.At(2)["GameMode"], 0) << "a level cursor becomes 5 Stages on entry";
    EXPECT_EQ(run.At(2)["MenuGotitleEnabled"], 0);
    EXPECT_EQ(run.At(6)["GameMode"], 0);
    EXPECT_FALSE(run.Game.W().Host.GotitleRequested) << "F7 does nothing on the title";
    EXPECT_EQ(g.GameMode, ModeFiveStocks) << "the down arrow chose 5 Stocks in frame 14";
    EXPECT_EQ(g.TotalScore, 0);
    EXPECT_EQ(g.OvertimeOf, NoOvertime) << "no overtime is pending in a new game";
    EXPECT_TRUE(run.Game.W().Host.Menu.GotitleEnabled);
}

}  // namespace
