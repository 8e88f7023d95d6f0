/*
 * Checks what follows a finished round: who won, whether an overtime or a new stage comes next,
 * and how the total is ranked and saved. The rule tests call the deciding and ranking functions
 * directly on a GameState. The flow tests fill the state inside a RoundEndRun and then call Play,
 * which runs RunRoundEnd with scripted events and reads the requested dumps afterwards. Progress
 * is measured by the host's WaitCount, so the expected numbers are sums of the pause, animation,
 * banner and wipe lengths, and a step added to the sequence shifts them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "flow_helpers.h"
#include "game/match.h"
#include "game/round_end.h"
#include "scores/high_scores.h"
#include "stages/stages.h"

namespace {

// Waits of the round end before its progression: a ring-out pauses 500 ms, animates
// 51 frames and pauses 1500 ms; time up pauses 1000 ms first and 1500 ms twice.
constexpr uint32_t RingOutWaits = 1 + 51 + 1;
// A pause is one wait however many milliseconds it lasts. A ring-out therefore takes 53 waits and
// time up 54, the extra one being its second long pause.
constexpr uint32_t TimeUpWaits = 1 + 51 + 1 + 1;

// The state of both fighters when the round stops, written in the tables as stocks and points of
// player 1, then of player 2, then the time. {3, 50, 0, 10, false} is a ring-out that player 1 won
// with three stocks left.
struct Fighters {
    uint8_t Stocks0;
    int32_t Points0;
    uint8_t Stocks1;
    int32_t Points1;
    bool TimeUp;
};

// Also puts both fighters at Y 100, where a last stock still counts. A test that needs another
// height must set it after this call.
void SetFighters(GameState& g, const Fighters& f) {
    g.Players[0].Stocks = f.Stocks0;
    g.Players[0].Points = f.Points0;
    g.Players[1].Stocks = f.Stocks1;
    g.Players[1].Points = f.Points1;
    g.Players[0].Y = g.Players[1].Y = 100;
    // For a ring-out it only matters that some time is left; 1234 has no other meaning here.
    g.FramesLeft = f.TimeUp ? 0 : 1234;
}

// A round end run directly on a hand-made state, in a headless window.
struct RoundEndRun {
    // Must stay declared before the two references: members are initialised in this order, and G
    // and W are bound to the game inside Run.
    FlowRun Run;
    GameState& G;
    Form1& W;

    explicit RoundEndRun(const std::string& name) : Run(name), G(Run.Game.G()), W(Run.Game.W()) {
        SetDefaultGameState(G);
        SetDefaultHighScores(G.HighScores);
        G.StockSetting = 6;
        G.TimeLimit = 120;
        W.Host.Menu.GotitleEnabled = true;  // a mode was chosen
        ClearSurface(W.Pics.PicBack);
    }
    // May be called again on the same run, as the overtime test does. The wait count then
    // continues from where the last call ended, so event and dump numbers are absolute and not
    // relative to the call.
    Screen Play(std::vector<std::pair<uint32_t, std::string>> events = {}, const std::vector<uint32_t>& dumps = {}) {
        // A round end that went on to the end-of-game screen by mistake would wait for ever.
        events.push_back({W.Host.WaitCount + 2000, "close"});
        Run.Attach(std::move(events), dumps);
        const Screen next = RunRoundEnd(G, W);
        Run.ReadDumps(dumps);
        return next;
    }
    bool ScoresFileExists() const { return std::filesystem::exists(W.Host.Scores.Path); }
};

// A fighter is out with no stocks, or with one stock and a Y of 258 or more. With both out, more
// stocks win for player 2, but for player 1 they give only a draw. Time up compares points
// instead, with the same draw if both are out and player 1 leads. In overtime, points decide even
// when both are out, and equal points stay a draw.
TEST(MatchResultRules, DecideTheResult) {
    struct Case {
        const char* Name;
        uint8_t GameMode;
        Fighters F;
        // A larger Y is further down. 257.9 keeps the last stock and 258 loses it, while a fighter
        // with two stocks is not out even at 300.
        float Y0, Y1;
        MatchResult Expected;
    } cases[] = {
        {"player 1 loses his last stock, player 2 has two", 0, {0, 40, 2, 10, false}, 100, 100, MatchResult::Player2Wins},
        {"player 2 loses his last stock", 0, {3, 0, 0, 50, false}, 100, 100, MatchResult::Player1Wins},
        {"both out with equal stocks", 0, {0, 30, 0, 10, false}, 100, 100, MatchResult::Draw},
        {"both out, player 2 falling with his last stock: he wins", 0, {0, 0, 1, 0, false}, 100, 260, MatchResult::Player2Wins},
        {"both out, player 1 falling with his last stock: a draw", 0, {1, 0, 0, 0, false}, 260, 100, MatchResult::Draw},
        {"falling from Y 258 counts as out", 0, {1, 0, 0, 0, false}, 258, 100, MatchResult::Draw},
        {"at Y 257.9 the last stock still counts", 0, {1, 0, 0, 0, false}, 257.9f, 100, MatchResult::Player1Wins},
        {"a low Y with two stocks is not out", 0, {2, 0, 0, 0, false}, 300, 100, MatchResult::Player1Wins},
        {"time up, equal points", 0, {3, 25, 1, 25, true}, 100, 100, MatchResult::Draw},
        {"time up: points decide, not stocks", 0, {5, 10, 1, 11, true}, 100, 100, MatchResult::Player2Wins},
        {"time up, player 1 ahead on points", 0, {1, 12, 5, 11, true}, 100, 100, MatchResult::Player1Wins},
        {"time up with both out: stocks no longer count", 0, {0, 5, 0, 9, true}, 100, 100, MatchResult::Player2Wins},
        {"time up, both out, player 1 ahead: a draw", 2, {0, 9, 0, 5, true}, 100, 100, MatchResult::Draw},
        {"both out on equal stocks: points do not count outside overtime", 1, {0, 90, 0, 10, false}, 100, 100,
         MatchResult::Draw},
        {"overtime, time up, player 1 ahead", 10, {2, 12, 2, 4, true}, 100, 100, MatchResult::Player1Wins},
        {"overtime, both out, player 1 ahead on points", 10, {0, 90, 0, 10, false}, 100, 100, MatchResult::Player1Wins},
        {"overtime, both out, player 1 behind on points", 10, {0, 10, 0, 90, false}, 100, 100, MatchResult::Player2Wins},
        {"overtime, time up, both out, player 1 ahead", 10, {0, 9, 0, 5, true}, 100, 100, MatchResult::Player1Wins},
        {"overtime, equal points stay a draw", 10, {2, 7, 2, 7, true}, 100, 100, MatchResult::Draw},
    };
    // Gives the failure text readable results in place of the enum's numbers.
    auto name = [](MatchResult r) {
        return r == MatchResult::Draw ? "draw" : r == MatchResult::Player1Wins ? "player 1 wins" : "player 2 wins";
    };
    for (const Case& c : cases) {
        GameState g;
        g.GameMode = c.GameMode;
        SetFighters(g, c.F);
        // Replaces the height of 100 that SetFighters has just put there, so these lines have to
        // follow it.
        g.Players[0].Y = c.Y0;
        g.Players[1].Y = c.Y1;
        const MatchResult r = DecideMatchResult(g);
        EXPECT_EQ(r, c.Expected) << c.Name << ": expected " << name(c.Expected) << ", got " << name(r);
    }
}

// BeginOvertime stores the mode in OvertimeOf and EndOvertime puts it back. Layout and opponent
// pattern are given back only to a Single Game, where the start values 7 and 0 return; the other
// two modes keep the 2 and 2 set during the overtime.
TEST(MatchResultRules, OvertimeRemembersAndGivesBackTheMode) {
    struct Case {
        const char* Name;
        uint8_t Mode;
        uint8_t LayoutAfter, PatternAfter;  // Single Game gets its own back
    } cases[] = {{"5 Stages", ModeFiveStages, 2, 2}, {"5 Stocks", ModeFiveStocks, 2, 2}, {"Single Game", ModeSingleGame, 7, 0}};
    for (const Case& c : cases) {
        GameState g;
        g.GameMode = c.Mode;
        g.StageLayout = 7;
        g.Players[1].ComPattern = 0;
        BeginOvertime(g);
        EXPECT_EQ(g.GameMode, ModeOvertime) << c.Name;
        EXPECT_EQ(g.OvertimeOf, c.Mode) << c.Name;
        // Stands in for setting up the overtime match, which overwrites both values. Without the
        // change, a forgotten restore would go unnoticed for the Single Game.
        g.StageLayout = 2;  // what the stage table gives the overtime
        g.Players[1].ComPattern = 2;
        EXPECT_TRUE(EndOvertime(g)) << c.Name;
        EXPECT_EQ(g.GameMode, c.Mode) << c.Name;
        EXPECT_EQ(g.StageLayout, c.LayoutAfter) << c.Name;
        EXPECT_EQ(g.Players[1].ComPattern, c.PatternAfter) << c.Name;
        // 255 marks that no overtime is running; the mode numbers cannot be used for this because
        // 0 is a mode itself.
        EXPECT_EQ(g.OvertimeOf, 255) << c.Name;
    }
    GameState g;
    // An overtime mode with no remembered origin still has to end in a playable mode. It becomes 5
    // Stages, and the false result tells the caller that nothing was restored.
    g.GameMode = ModeOvertime;
    EXPECT_FALSE(EndOvertime(g)) << "nothing remembered";
    EXPECT_EQ(g.GameMode, ModeFiveStages);
}

// One place of a ranking: the stage reached and the points, which the score tables keep in two
// separate arrays.
struct Entry {
    int16_t Stage;
    int32_t Points;
};

// 5 Stages ranks by points alone, so 100 points at stage 6 stay below 135 at stage 2. 5 Stocks
// ranks by stage first and by points within a stage, so stage 4 with 0 points beats stage 3 with
// 999999. An equal score goes below the one already there: 142 against 142, 91 and 40 takes second
// place, 91 moves down and 40 drops out.
TEST(Ranking, RanksIntoTheCategoryOfTheGame) {
    struct Case {
        const char* Name;
        uint8_t Mode, Strength, Stage;
        int32_t Total;
        Entry Before[3];  // of the category
        // Counted from 0 for first place; -1 means that the score did not enter and the table is
        // unchanged.
        int Rank;
        Entry After[3];
    } cases[] = {
        {"5 Stages first place", 0, 0, 3, 200, {{2, 135}, {1, 84}, {1, 33}}, 0, {{3, 200}, {2, 135}, {1, 84}}},
        {"a tie with first place ranks second", 0, 1, 2, 142, {{2, 142}, {1, 91}, {1, 40}}, 1, {{2, 142}, {2, 142}, {1, 91}}},
        {"a tie with third place is not ranked", 0, 2, 1, 57, {{2, 149}, {1, 88}, {1, 57}}, -1, {{2, 149}, {1, 88}, {1, 57}}},
        {"third place drops the old third", 0, 2, 1, 58, {{2, 149}, {1, 88}, {1, 57}}, 2, {{2, 149}, {1, 88}, {1, 58}}},
        {"a cleared game keeps stage 6", 0, 0, 6, 100, {{2, 135}, {1, 84}, {1, 33}}, 1, {{2, 135}, {6, 100}, {1, 84}}},
        {"5 Stocks: a later stage outranks any points", 1, 0, 4, 0, {{3, 999999}, {3, 500}, {1, 82}}, 0,
         {{4, 0}, {3, 999999}, {3, 500}}},
        {"5 Stocks: same stage, more points", 1, 2, 3, 501, {{3, 999999}, {3, 500}, {1, 82}}, 1,
         {{3, 999999}, {3, 501}, {3, 500}}},
        {"5 Stocks: same stage and points do not displace", 1, 2, 3, 500, {{3, 999999}, {3, 500}, {1, 82}}, 2,
         {{3, 999999}, {3, 500}, {3, 500}}},
        {"5 Stocks: an earlier stage loses to fewer points", 1, 2, 1, 300, {{2, 10}, {2, 5}, {2, 1}}, -1,
         {{2, 10}, {2, 5}, {2, 1}}},
        {"5 Stocks at stage 255", 1, 0, 255, 1, {{254, 9}, {3, 500}, {1, 82}}, 0, {{255, 1}, {254, 9}, {3, 500}}},
        {"a Single Game is never ranked", 2, 0, 0, 999, {{2, 135}, {1, 84}, {1, 33}}, -1, {{2, 135}, {1, 84}, {1, 33}}},
    };
    for (const Case& c : cases) {
        GameState g;
        // Fills all categories first, so that the check of the other ones at the end compares real
        // entries.
        SetDefaultHighScores(g.HighScores);
        g.GameMode = c.Mode;
        g.Players[1].ComStrength = c.Strength;
        g.StageNumber = c.Stage;
        g.TotalScore = c.Total;
        // Worked out here without ScoreCategory, which is under test. 5 Stocks has one table for
        // every strength, at index 3; 5 Stages has one for each strength. For the Single Game row
        // it only names the table that must stay as it was.
        const int category = c.Mode == ModeFiveStocks ? 3 : c.Strength;
        for (int r = 0; r < 3; ++r) {
            g.HighScores.HighScoreStages[category][r] = c.Before[r].Stage;
            g.HighScores.HighScorePoints[category][r] = c.Before[r].Points;
        }
        // Taken after the table is filled and before ranking, because RankTotalScore changes the
        // scores in place.
        GameState before = g;
        EXPECT_EQ(RankTotalScore(g.HighScores, ScoreCategory(g), g.StageNumber, g.TotalScore), c.Rank) << c.Name;
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(g.HighScores.HighScoreStages[category][r], c.After[r].Stage) << c.Name << ", rank " << r;
            EXPECT_EQ(g.HighScores.HighScorePoints[category][r], c.After[r].Points) << c.Name << ", rank " << r;
        }
        for (int other = 0; other < 4; ++other) {
            if (other == category) continue;
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(g.HighScores.HighScorePoints[other][r], before.HighScores.HighScorePoints[other][r]) << c.Name << ": other categories";
        }
    }
}

// A win by player 1 moves 5 Stages and 5 Stocks on by one stage, and a draw repeats the stage as
// an overtime. A Single Game that is decided goes back to its setup screen whoever won. An
// overtime is judged and then continues as the mode it came from.
TEST(RoundEndFlow, ProgressionAfterTheResult) {
    struct Case {
        const char* Name;
        uint8_t Mode, OvertimeOf, Stage;
        Fighters F;
        Screen Next;
        // StageAfter grows by one on a win, but 255 stays 255: the stage is a uint8_t and one more
        // would wrap it to 0.
        uint8_t ModeAfter, StageAfter;
        // The path to the next match ends with the banner, so a ring-out takes 53 + BannerFrames
        // waits. The path to the setup screen has one more pause and the wipe: 53 + 1 +
        // Wipe5Frames.
        uint32_t Waits;
    } cases[] = {
        {.Name = "5 Stages, stage 2 won",
         .Mode = ModeFiveStages, .OvertimeOf = NoOvertime, .Stage = 2, .F = {3, 50, 0, 10, false},
         .Next = Screen::Match, .ModeAfter = ModeFiveStages, .StageAfter = 3, .Waits = RingOutWaits + BannerFrames},
        {.Name = "5 Stages, stage 3 drawn: overtime",
         .Mode = ModeFiveStages, .OvertimeOf = NoOvertime, .Stage = 3, .F = {2, 20, 2, 20, true},
         .Next = Screen::Match, .ModeAfter = ModeOvertime, .StageAfter = 3, .Waits = TimeUpWaits + BannerFrames},
        {.Name = "5 Stocks, stage 254 won",
         .Mode = ModeFiveStocks, .OvertimeOf = NoOvertime, .Stage = 254, .F = {3, 5, 0, 1, false},
         .Next = Screen::Match, .ModeAfter = ModeFiveStocks, .StageAfter = 255, .Waits = RingOutWaits + BannerFrames},
        {.Name = "5 Stocks stops at stage 255",
         .Mode = ModeFiveStocks, .OvertimeOf = NoOvertime, .Stage = 255, .F = {3, 5, 0, 1, false},
         .Next = Screen::Match, .ModeAfter = ModeFiveStocks, .StageAfter = 255, .Waits = RingOutWaits + BannerFrames},
        {.Name = "Single Game won",
         .Mode = ModeSingleGame, .OvertimeOf = NoOvertime, .Stage = 0, .F = {3, 50, 0, 10, false},
         .Next = Screen::SingleGameSetup, .ModeAfter = ModeSingleGame, .StageAfter = 0, .Waits = RingOutWaits + 1 + Wipe5Frames},
        {.Name = "Single Game lost on points",
         .Mode = ModeSingleGame, .OvertimeOf = NoOvertime, .Stage = 0, .F = {4, 10, 1, 20, true},
         .Next = Screen::SingleGameSetup, .ModeAfter = ModeSingleGame, .StageAfter = 0, .Waits = TimeUpWaits + 1 + Wipe5Frames},
        {.Name = "Single Game drawn: overtime",
         .Mode = ModeSingleGame, .OvertimeOf = NoOvertime, .Stage = 0, .F = {0, 10, 0, 10, false},
         .Next = Screen::Match, .ModeAfter = ModeOvertime, .StageAfter = 0, .Waits = RingOutWaits + BannerFrames},
        {.Name = "5 Stages overtime won: the next stage",
         .Mode = ModeOvertime, .OvertimeOf = ModeFiveStages, .Stage = 4, .F = {6, 9, 6, 2, true},
         .Next = Screen::Match, .ModeAfter = ModeFiveStages, .StageAfter = 5, .Waits = TimeUpWaits + BannerFrames},
        {.Name = "5 Stocks overtime won: on as 5 Stocks",
         .Mode = ModeOvertime, .OvertimeOf = ModeFiveStocks, .Stage = 7, .F = {2, 9, 0, 2, false},
         .Next = Screen::Match, .ModeAfter = ModeFiveStocks, .StageAfter = 8, .Waits = RingOutWaits + BannerFrames},
        {.Name = "Single Game overtime won: back to its setup",
         .Mode = ModeOvertime, .OvertimeOf = ModeSingleGame, .Stage = 0, .F = {6, 9, 6, 2, true},
         .Next = Screen::SingleGameSetup, .ModeAfter = ModeSingleGame, .StageAfter = 0, .Waits = TimeUpWaits + 1 + Wipe5Frames},
        {.Name = "Single Game overtime drawn again: another overtime",
         .Mode = ModeOvertime, .OvertimeOf = ModeSingleGame, .Stage = 0, .F = {6, 3, 6, 3, true},
         .Next = Screen::Match, .ModeAfter = ModeOvertime, .StageAfter = 0, .Waits = TimeUpWaits + BannerFrames},
    };
    for (const Case& c : cases) {
        // The row's index names the run, which keeps the folders of the rows apart.
        RoundEndRun run(std::to_string(&c - cases));
        run.G.GameMode = c.Mode;
        run.G.OvertimeOf = c.OvertimeOf;
        run.G.StageNumber = c.Stage;
        // A total other than 0 shows that the points are added and not just stored: 50 points in
        // the first row must give 1050.
        run.G.TotalScore = 1000;
        SetFighters(run.G, c.F);
        EXPECT_EQ(run.Play(), c.Next) << c.Name;
        EXPECT_EQ(run.G.GameMode, c.ModeAfter) << c.Name;
        EXPECT_EQ(run.G.StageNumber, c.StageAfter) << c.Name;
        EXPECT_EQ(run.G.TotalScore, 1000 + c.F.Points0) << c.Name << ": player 1's points are added";
        EXPECT_EQ(run.W.Host.WaitCount, c.Waits) << c.Name;
        if (c.ModeAfter == ModeOvertime) {
            // A second draw in a row must keep the first origin. If it stored ModeOvertime
            // instead, the way back to the Single Game would be lost.
            EXPECT_EQ(run.G.OvertimeOf, c.Mode == ModeOvertime ? c.OvertimeOf : c.Mode) << c.Name;
        } else {
            EXPECT_EQ(run.G.OvertimeOf, NoOvertime) << c.Name;
        }
        EXPECT_FALSE(run.ScoresFileExists()) << c.Name << ": nothing ranked";
    }
}

// The overtime after a drawn Single Game borrows the stage table's layout and pattern
// and gives them back when it is decided.
TEST(RoundEndFlow, DrawnSingleGameGoesToOvertimeAndBackToItsSetup) {
    RoundEndRun run("overtime");
    GameState& g = run.G;
    g.GameMode = ModeSingleGame;
    g.StageNumber = 0;
    g.StageLayout = 6;
    // Differs from the 6 of the constructor and from the stocks 3 and 5 below, so a 4 after
    // SetUpMatch can only come from this setting.
    g.StockSetting = 4;
    g.Players[1].ComPattern = 0;
    // Time is up with 20 points each, so the unequal stocks do not matter and the round is a draw.
    SetFighters(g, {3, 20, 5, 20, true});
    EXPECT_EQ(run.Play(), Screen::Match);
    EXPECT_EQ(g.GameMode, ModeOvertime);

    // RunRoundEnd only chooses the overtime; the match setup then overwrites layout and pattern.
    // The test makes that call itself, because no match is played between the two round ends.
    SetUpMatch(g);
    EXPECT_EQ(g.StageLayout, 2) << "the overtime plays the stage table's row 0";
    EXPECT_EQ(g.Players[1].ComPattern, 2);
    EXPECT_EQ(g.Players[0].Stocks, 4) << "both fighters with the stock setting";
    EXPECT_EQ(g.Players[1].Stocks, 4);

    // Player 2 wins by 8 points to 3. A lost Single Game overtime leads to the setup screen just
    // as a won one does.
    SetFighters(g, {1, 3, 2, 8, true});
    // The first Play has already used waits on the same host, so the second is measured as a
    // difference.
    const uint32_t before = run.W.Host.WaitCount;
    EXPECT_EQ(run.Play(), Screen::SingleGameSetup) << "player 2 won the overtime";
    EXPECT_EQ(run.W.Host.WaitCount - before, TimeUpWaits + 1 + Wipe5Frames);
    EXPECT_EQ(g.GameMode, ModeSingleGame);
    EXPECT_EQ(g.StageNumber, 0);
    EXPECT_EQ(g.StageLayout, 6);
    EXPECT_EQ(g.Players[1].ComPattern, 0);
    EXPECT_EQ(g.OvertimeOf, 255);
    // A separate state built with layout 6 gives the segments to compare with. Restoring only the
    // StageLayout number would leave the overtime's segments in g and fail here.
    GameState layout6;
    layout6.StageLayout = 6;
    layout6.GameMode = ModeSingleGame;
    BuildStage(layout6);
    // Stops the test on a mismatch, because the loop below uses this count as its bound for both
    // segment lists.
    ASSERT_EQ(g.SegmentCount, layout6.SegmentCount) << "the setup wipe previews the layout given back";
    for (int i = 0; i < g.SegmentCount; ++i) {
        EXPECT_EQ(g.Segments[i].Left, layout6.Segments[i].Left) << i;
        EXPECT_EQ(g.Segments[i].Top, layout6.Segments[i].Top) << i;
    }
}

// How many pixels lean clearly to blue or to red; the tests mostly ask just whether there are any.
struct Tint {
    int Blue = 0, Red = 0;
};

// Blue and red pixels of PicMain between two rows (the result texts' colours).
Tint TintBetween(const Form1& w, int top, int bottom) {
    Tint t;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < SurfaceWidth; ++x) {
            const Colour c = PixelAt(w.Pics.PicMain, x, y);
            // The margin of 60 leaves out black, white, greys and faint tints: blue 200 with red
            // 100 counts, blue 150 with red 100 does not. Green is not looked at.
            if (BlueOf(c) > RedOf(c) + 60) ++t.Blue;
            if (RedOf(c) > BlueOf(c) + 60) ++t.Red;
        }
    return t;
}

// The picture left on screen at the pause after the result: "PLAYER n" stands in the
// rows 32 to 61, "YOU WIN!", "YOU LOSE" and "WIN!" below; the points above row 30.
TEST(RoundEndFlow, ResultTextFollowsTheOpponentSetting) {
    // With PlayMode 0 the text speaks to player 1 as "YOU" and uses only the lower band. With
    // PlayMode 1 it names the winner in the upper band, with both lines in the winner's colour:
    // blue for player 1, red for player 2.
    struct Case {
        const char* Name;
        uint8_t PlayMode;
        Fighters F;
        bool TopBlue, TopRed, LowBlue, LowRed;
    } cases[] = {
        {"YOU WIN!", 0, {3, 5, 0, 5, false}, false, false, true, false},
        {"YOU LOSE", 0, {0, 5, 3, 5, false}, false, false, false, true},
        {"PLAYER 1 WIN!", 1, {3, 5, 0, 5, false}, true, false, true, false},
        {"PLAYER 2 WIN!", 1, {0, 5, 3, 5, false}, false, true, false, true},
        {"DRAW", 1, {0, 5, 0, 5, false}, false, false, false, false},
    };
    for (const Case& c : cases) {
        RoundEndRun run(std::to_string(&c - cases));
        run.G.GameMode = ModeSingleGame;
        run.G.PlayMode = c.PlayMode;
        SetFighters(run.G, c.F);
        // All rows are ring-outs, so wait 53 is the pause after the result. Leaving there keeps
        // the result text in PicMain, before a banner or wipe can draw over it.
        EXPECT_EQ(run.Play({{RingOutWaits, "menu gotitle"}}), Screen::BackToTitle);
        const Tint top = TintBetween(run.W, 32, 62), low = TintBetween(run.W, 62, 160);
        EXPECT_EQ(top.Blue > 0, c.TopBlue) << c.Name;
        EXPECT_EQ(top.Red > 0, c.TopRed) << c.Name;
        EXPECT_EQ(low.Blue > 0, c.LowBlue) << c.Name;
        EXPECT_EQ(low.Red > 0, c.LowRed) << c.Name;
        // The points are drawn for every result. For a draw, where the other bands must show no
        // colour, this also proves that the picture was drawn and the counting works.
        EXPECT_GT(TintBetween(run.W, 0, 30).Blue, 0) << c.Name << ": player 1's points";
        EXPECT_GT(TintBetween(run.W, 0, 30).Red, 0) << c.Name << ": player 2's points";
    }
}

// Pixels of the rank text's colour, a blue that the other texts do not have.
int RankTextPixels(const Form1& w) {
    int n = 0;
    for (int y = 50; y < 75; ++y)
        for (int x = 55; x < 250; ++x) {
            const Colour c = PixelAt(w.Pics.PicMain, x, y);
            if (BlueOf(c) > RedOf(c) + 60) ++n;
        }
    return n;
}

// The ranked score is the total with this round's points added: 100 + 150 gives 250 and first
// place. In the last row 20 + 13 gives 33, which only ties with third place, so nothing is ranked
// and no file is written.
TEST(EndOfGame, RankedAndSavedBeforeSpaceIsPressed) {
    struct Case {
        const char* Name;
        uint8_t Mode, OvertimeOf, Strength, Stage;
        int32_t Total;
        Fighters F;
        // The overtime row expects category 3 because the mode it came from is given back before
        // the ranking.
        int Category, Rank;
        Entry After[3];
    } cases[] = {
        {"5 Stages cleared at 弱い", 0, 255, 2, 5, 100, {3, 150, 0, 0, false}, 2, 0, {{6, 250}, {2, 149}, {1, 88}}},
        {"5 Stages lost at stage 3, 強い", 0, 255, 0, 3, 40, {0, 10, 2, 30, false}, 0, 2, {{2, 135}, {1, 84}, {3, 50}}},
        {"a tie with first place at 並 ranks second", 0, 255, 1, 2, 132, {0, 10, 1, 0, false}, 1, 1,
         {{2, 142}, {2, 142}, {1, 91}}},
        {"5 Stocks overtime lost: ranked as 5 Stocks", 10, 1, 2, 4, 10, {2, 5, 2, 9, true}, 3, 0,
         {{4, 15}, {1, 316}, {1, 228}}},
        {"not good enough", 0, 255, 0, 1, 20, {0, 13, 6, 0, false}, 0, -1, {{2, 135}, {1, 84}, {1, 33}}},
    };
    for (const Case& c : cases) {
        RoundEndRun run(std::to_string(&c - cases));
        run.G.GameMode = c.Mode;
        run.G.OvertimeOf = c.OvertimeOf;
        run.G.Players[1].ComStrength = c.Strength;
        run.G.StageNumber = c.Stage;
        run.G.TotalScore = c.Total;
        SetFighters(run.G, c.F);
        // The key wait begins after the banner and the 500 ms pause; quitting there
        // must keep the record it shows.
        const uint32_t keyWait = (c.F.TimeUp ? TimeUpWaits : RingOutWaits) + BannerFrames + 2;
        // Space is never pressed and the window closes ten waits into the key wait. A record saved
        // only after the key press would be missing from the file below.
        EXPECT_EQ(run.Play({{keyWait + 10, "close"}}, {keyWait}), Screen::Quit) << c.Name;
        EXPECT_EQ(run.Run.ScreenAt(keyWait), "EndOfGame") << c.Name;
        EXPECT_EQ(run.W.Host.WaitCount, keyWait + 10) << c.Name << ": one poll a frame until the close";
        EXPECT_EQ(run.G.TotalScore, c.Total + c.F.Points0) << c.Name;
        GameState saved;
        // Reads the file from disk again, so the check does not depend on the scores held in
        // memory.
        saved.HighScores = ReadScoresFile(run.W.Host.Scores.Path);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(run.G.HighScores.HighScoreStages[c.Category][r], c.After[r].Stage) << c.Name << ", rank " << r;
            EXPECT_EQ(run.G.HighScores.HighScorePoints[c.Category][r], c.After[r].Points) << c.Name << ", rank " << r;
            // Without a rank there is no file, and only the table in memory can be compared.
            if (c.Rank >= 0) {
                EXPECT_EQ(saved.HighScores.HighScoreStages[c.Category][r], c.After[r].Stage) << c.Name << ": in the file";
                EXPECT_EQ(saved.HighScores.HighScorePoints[c.Category][r], c.After[r].Points) << c.Name << ": in the file";
            }
        }
        EXPECT_EQ(run.ScoresFileExists(), c.Rank >= 0) << c.Name << ": saved only when ranked";
        // Ranks 1 and 2 are blue; the third place's grey cannot be told from the other texts.
        if (c.Rank == 0 || c.Rank == 1) {
            EXPECT_GT(RankTextPixels(run.W), 0) << c.Name << ": the rank is shown";
        } else if (c.Rank < 0) {
            // Also shows that no other text puts this blue into the box, without which the check
            // for ranks 1 and 2 would prove nothing.
            EXPECT_EQ(RankTextPixels(run.W), 0) << c.Name;
        }
    }
}

TEST(EndOfGame, WaitsForSpaceToBeReleasedAndPressedAgain) {
    RoundEndRun run("space");
    run.G.GameMode = ModeFiveStages;
    run.G.StageNumber = 2;
    // Player 1 has no stocks left and player 2 has three, so 5 Stages is lost and the end-of-game
    // screen follows.
    SetFighters(run.G, {0, 0, 3, 0, false});
    // Held from the banner through the key wait's start: only a fresh press counts.
    EXPECT_EQ(run.Play(Join({Hold("space", 100, 250), Hold("space", 260, 262), {{400, "close"}}}), {250}), Screen::Title);
    // Space has been down since wait 100, and the screen is still there at 250. A test of the
    // key's state alone would have left it at the first poll.
    EXPECT_EQ(run.Run.ScreenAt(250), "EndOfGame");
    EXPECT_EQ(run.W.Host.WaitCount, 260 + Wipe5Frames) << "the press of wait 260, then the wipe to the title";
}

// Leaves a round that clears the game at five points of its sequence. Each time RunRoundEnd has to
// return in that same wait, without ranking or saving a total that would otherwise take first
// place.
TEST(EndOfGame, BackToTitleAbandonsWithoutRanking) {
    struct Case {
        const char* Name;
        uint32_t Wait;
        // Shows when the round's points are added: the total is still 100 in the pause after the
        // result, and 100 + 150 = 250 once the banner runs.
        int32_t Total;
    } cases[] = {
        {"in the pause before the animation", 1, 100},
        {"in the animation", 30, 100},
        {"in the pause after the result", RingOutWaits, 100},
        {"in the all-clear banner", RingOutWaits + 50, 250},
        {"in the pause before the final score", RingOutWaits + BannerFrames + 1, 250},
    };
    for (const Case& c : cases) {
        RoundEndRun run(std::to_string(c.Wait));
        run.G.GameMode = ModeFiveStages;
        // Winning stage 5 ends 5 Stages, so the all-clear banner and the final score follow and
        // the later rows have something to interrupt.
        run.G.StageNumber = 5;
        run.G.TotalScore = 100;
        SetFighters(run.G, {3, 150, 0, 0, false});
        GameState before = run.G;
        // The close at 500 only ends a run that missed the menu event; it would then return
        // Screen::Quit and fail here.
        EXPECT_EQ(run.Play({{c.Wait, "menu gotitle"}, {500, "close"}}), Screen::BackToTitle) << c.Name;
        EXPECT_EQ(run.W.Host.WaitCount, c.Wait) << c.Name << ": at once";
        EXPECT_EQ(run.G.TotalScore, c.Total) << c.Name;
        EXPECT_EQ(run.G.GameMode, 0) << c.Name;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(run.G.HighScores.HighScorePoints[2][r], before.HighScores.HighScorePoints[2][r]) << c.Name << ": nothing ranked";
        EXPECT_FALSE(run.ScoresFileExists()) << c.Name;
    }
}

}  // namespace
