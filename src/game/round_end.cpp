/*
 * Decides who won a finished match, shows the result and the points, and picks the screen that
 * follows. RunRoundEnd leads through it: it decides the result, gives back the mode an overtime
 * had interrupted, and on a draw begins another overtime. The pictures carry state between the
 * steps: PicBack collects what stays visible, while PicLogo holds the words that are masked onto
 * it. A wait that finds the player gone back to the title ends the sequence through StopScreen. A
 * lost game or a cleared run goes on to the final score and the ranking.
 */
#include "game/round_end.h"

#include <cmath>
#include <string>

#include "game/score_saving.h"
#include "state/game_state.h"
#include "game/pacing.h"
#include "scores/high_scores.h"
#include "screens/screens.h"
#include "screens/text.h"
#include "stages/stages.h"

namespace {

constexpr uint8_t ResultTextSize = 48;
constexpr uint8_t EndOfGameTextSize = 18;

// One word of a result text: a darker copy, then a lighter one 3 pixels up and left.
struct ResultWord {
    const char* Text;
    double X;  // of the darker copy
    double Y;
};

struct WordColours {
    Colour Dark;
    Colour Light;
};

void PrintResultWord(Form1& w, const ResultWord& word, const WordColours& c) {
    PrintOnLogo(w.Pics, word.Text, word.X, word.Y, c.Dark, ResultTextSize);
    PrintOnLogo(w.Pics, word.Text, word.X - 3, word.Y - 3, c.Light, ResultTextSize);
}

WordColours Grey() { return {RGB(60, 60, 60), RGB(120, 120, 120)}; }
WordColours Blue() { return {RGB(30, 30, 140), RGB(60, 60, 210)}; }
WordColours Red() { return {RGB(140, 30, 60), RGB(210, 60, 60)}; }

// The colour follows the winner, so against the computer a loss is red, the colour of player 2.
void PrintResultText(GameState& g, Form1& w, MatchResult result) {
    if (result == MatchResult::Draw) {
        PrintResultWord(w, {"DRAW", 58, 75}, Grey());
        return;
    }
    const bool first = result == MatchResult::Player1Wins;
    const WordColours c = first ? Blue() : Red();
    if (g.PlayMode == PlayManVsCom) {
        PrintResultWord(w, first ? ResultWord{"YOU WIN!", 15, 65} : ResultWord{"YOU LOSE", 3, 65}, c);
    } else {
        PrintResultWord(w, {first ? "PLAYER 1" : "PLAYER 2", 8, 35}, c);
        PrintResultWord(w, {"WIN!", 88, 95}, c);
    }
}

// A pause of the round end; false when the player went back to the title meanwhile.
bool Pause(GameState& g, Form1& w, int16_t ms) {
    WaitFrame(g, w, ms);
    return !Abandoned(w);
}

// The final score, the ranking and the wait for Space; then back to the title.
Screen RunEndOfGame(GameState& g, Form1& w) {
    // RunRoundEnd calls this directly instead of naming it as the next screen, so it has to mark
    // itself as running.
    w.Host.Running = Screen::EndOfGame;
    if (!Pause(g, w, 500)) return StopScreen(g);
    PrintOnBack(w.Pics, "最終スコア: " + std::to_string(g.TotalScore) + " pts.", 40, 20, RGB(120, 120, 120),
                EndOfGameTextSize);
    const int rank = RankTotalScore(g.HighScores, ScoreCategory(g), g.StageNumber, g.TotalScore);
    if (rank >= 0) {
        // Saved at once: quitting at "Press Space Key" must not lose the record just shown.
        SaveScores(g, w);
        const int r = rank + 1;
        // The blue part falls with the place: 300 - 80 * r gives 220 for the first, 140 for the
        // second and 60 for the third.
        PrintOnBack(w.Pics, std::to_string(r) + " 位にランクイン！", 55, 50, RGB(60, 60, 300 - 80 * r),
                    EndOfGameTextSize);
    }
    PrintOnBack(w.Pics, "Press Space Key", 50, 150, RGB(90, 90, 90), EndOfGameTextSize);
    CopySurface(w.Pics.PicMain, w.Pics.PicBack, RasterOp::SrcCopy);
    RefreshMain(w);
    // One poll a frame: first until Space is up, then until it is pressed.
    bool space = QueryKey(w, Vk::Space) != 0;
    while (space) {
        WaitFrame(g, w, FrameMilliseconds);
        if (Abandoned(w) || g.QuitRequested) return StopScreen(g);
        space = QueryKey(w, Vk::Space) != 0;
    }
    while (!space) {
        WaitFrame(g, w, FrameMilliseconds);
        if (Abandoned(w) || g.QuitRequested) return StopScreen(g);
        space = QueryKey(w, Vk::Space) != 0;
    }
    if (PlayTransition(g, w, WipeToTitle, WipeStep)) return StopScreen(g);
    return Screen::Title;
}

}  // namespace

// A fighter on the last stock may already be falling when the match ends, so the height counts
// too; with two or more stocks it does not matter.
bool FighterIsOut(const PlayerRecord& p) {
    return p.Stocks == 0 || (p.Stocks == 1 && p.Y >= 258);
}

MatchResult DecideMatchResult(const GameState& g) {
    const PlayerRecord& p1 = g.Players[0];
    const PlayerRecord& p2 = g.Players[1];
    const bool timeUp = g.FramesLeft == 0;
    // Seen from player 1: points count when the clock has run out, stocks when it has not.
    const bool behind = timeUp ? p1.Points < p2.Points : p1.Stocks < p2.Stocks;
    MatchResult result;
    if (FighterIsOut(p1) && FighterIsOut(p2)) result = behind ? MatchResult::Player2Wins : MatchResult::Draw;
    else if (timeUp && p1.Points == p2.Points) result = MatchResult::Draw;
    else result = behind ? MatchResult::Player2Wins : MatchResult::Player1Wins;
    // An overtime drawn by the rules above is settled on points, so 30 against 20 gives player 1
    // the win; only equal points leave a draw.
    if (g.GameMode == ModeOvertime && result == MatchResult::Draw) {
        if (p1.Points > p2.Points) result = MatchResult::Player1Wins;
        else if (p1.Points < p2.Points) result = MatchResult::Player2Wins;
    }
    return result;
}

// GameMode must not be ModeOvertime here, or the overtime would remember itself as the mode to
// return to. RunRoundEnd therefore calls EndOvertime first, even when an overtime is drawn again.
void BeginOvertime(GameState& g) {
    g.OvertimeOf = g.GameMode;
    g.OvertimeLayout = g.StageLayout;
    g.OvertimePattern = g.Players[1].ComPattern;
    g.GameMode = ModeOvertime;
}

bool EndOvertime(GameState& g) {
    const bool remembered = g.OvertimeOf != NoOvertime;
    g.GameMode = remembered ? g.OvertimeOf : ModeFiveStages;
    if (remembered && g.GameMode == ModeSingleGame) {
        // The overtime played on the stage table's layout and pattern; the setup keeps its own.
        g.StageLayout = g.OvertimeLayout;
        g.Players[1].ComPattern = g.OvertimePattern;
    }
    // The memory is used up: a second call would return false and fall back to ModeFiveStages.
    g.OvertimeOf = NoOvertime;
    return remembered;
}

// An overtime must have been ended before this is asked, since ModeOvertime matches neither ranked
// mode. In 5 Stages a ComStrength above 2 is not ranked either.
int ScoreCategory(const GameState& g) {
    if (g.GameMode == ModeFiveStages && g.Players[1].ComStrength <= 2) return g.Players[1].ComStrength;
    if (g.GameMode == ModeFiveStocks) return 3;
    return -1;
}

bool AnimateRoundScores(GameState& g, Form1& w) {
    const std::string first = std::to_string(g.Players[0].Points) + " pts.";
    const std::string second = std::to_string(g.Players[1].Points) + " pts.";
    // Each frame is composed anew from PicBack and the mask on PicLogo, which stay as they are
    // until the last one.
    for (int f = 0; f <= 50; ++f) {
        WaitFrame(g, w, RoundScoreFrameMilliseconds);
        if (Abandoned(w)) {
            ComposePendingFrame(w);
            return false;
        }
        // The lambda holds its own copies of the texts and the frame number, because the frame may
        // still be pending when this turn of the loop is over.
        DrawLoopFrame(g, w, [first, second, f](const GameState&, Pictures& pics) {
            pics.PicMain.FontBold = true;
            CopySurface(pics.PicMain, pics.PicBack, RasterOp::SrcCopy);
            // Half a pixel a frame, from -20 at f = 0 to 5 at f = 50. Halves round to the even
            // number by default, so f = 1 gives -20 and f = 3 gives -18.
            const double y = std::nearbyint(f / 2.0 - 20);
            // Two white copies, one pixel to either side, give the coloured one printed last a
            // light edge.
            PrintOnMain(pics, first, 11, y, White, 16);
            PrintOnMain(pics, first, 9, y, White, 16);
            PrintOnMain(pics, first, 10, y, RGB(0, 0, 250), 16);
            PrintOnMain(pics, second, 201, y, White, 16);
            PrintOnMain(pics, second, 199, y, White, 16);
            PrintOnMain(pics, second, 200, y, RGB(250, 0, 0), 16);
            // Taken before the mask is applied, so PicBack keeps the points but not the words on
            // PicLogo; after a time-up the result can then replace TIME UP.
            if (f == 50) CopySurface(pics.PicBack, pics.PicMain, RasterOp::SrcCopy);
            CopySurface(pics.PicMain, pics.PicLogo, RasterOp::SrcAnd);
            pics.PicMain.FontBold = false;
        });
        RefreshMain(w);
    }
    ComposePendingFrame(w);
    // Cleared only once the last frame is composed, as that frame still reads the mask.
    ClearSurface(w.Pics.PicLogo);
    return true;
}

Screen RunRoundEnd(GameState& g, Form1& w) {
    w.Host.Running = Screen::RoundEnd;
    const bool timeUp = g.FramesLeft == 0;
    // Must come before EndOvertime, because the overtime rule looks at GameMode.
    const MatchResult result = DecideMatchResult(g);
    // From here on the progression sees the mode that the overtime interrupted.
    const bool overtimeGivenBack = g.GameMode == ModeOvertime && EndOvertime(g);

    // When time runs out the points decide, so they are shown before the result; otherwise the
    // result comes first and the points slide in after it.
    if (timeUp) {
        PrintResultWord(w, {"TIME UP", 28, 75}, Grey());
        CopySurface(w.Pics.PicMain, w.Pics.PicLogo, RasterOp::SrcAnd);
        RefreshMain(w);
        if (!Pause(g, w, 1000) || !AnimateRoundScores(g, w) || !Pause(g, w, 1500)) return StopScreen(g);
    }
    PrintResultText(g, w, result);
    CopySurface(w.Pics.PicBack, w.Pics.PicLogo, RasterOp::SrcAnd);
    // From here GameMode says overtime, so the tests below neither raise the stage number nor send
    // a drawn Single Game back to its setup.
    if (result == MatchResult::Draw) BeginOvertime(g);
    CopySurface(w.Pics.PicMain, w.Pics.PicBack, RasterOp::SrcCopy);
    RefreshMain(w);
    if (!timeUp && (!Pause(g, w, 500) || !AnimateRoundScores(g, w))) return StopScreen(g);
    if (!Pause(g, w, 1500)) return StopScreen(g);

    const bool stagesOrStocks = g.GameMode == ModeFiveStages || g.GameMode == ModeFiveStocks;
    // The stage counter is one byte: an endless 5 Stocks game stays at 255.
    if (stagesOrStocks && result == MatchResult::Player1Wins && g.StageNumber < 255) ++g.StageNumber;
    // Added whatever the result, so the points of a lost or drawn match count as well.
    g.TotalScore += g.Players[0].Points;
    bool allClear = false;
    // Winning stage 5 has just raised the counter to 6; a draw there leaves it at 5 and leads to
    // an overtime.
    if (g.StageNumber == 6 && g.GameMode == ModeFiveStages) {
        if (PlayTransition(g, w, BannerAllClear, BannerStep)) return StopScreen(g);
        allClear = true;
    } else if (g.GameMode != ModeSingleGame) {
        const BannerKind kind = g.GameMode == ModeOvertime               ? BannerOvertime
                                : result == MatchResult::Player2Wins ? BannerGameOver
                                                                     : BannerStageNumber;
        if (PlayTransition(g, w, kind, BannerStep)) return StopScreen(g);
    }
    // A won stage or a coming overtime plays on.
    if (result != MatchResult::Player2Wins && !allClear && g.GameMode != ModeSingleGame) return Screen::Match;
    if (g.GameMode == ModeSingleGame) {
        if (!Pause(g, w, 1000)) return StopScreen(g);
        // The wipe previews the setup screen: show it the layout that was given back.
        if (overtimeGivenBack) BuildStage(g);
        if (PlayTransition(g, w, WipeToSetup, WipeStep)) return StopScreen(g);
        return Screen::SingleGameSetup;
    }
    // What is left is a lost game or a cleared 5 Stages run.
    return RunEndOfGame(g, w);
}
