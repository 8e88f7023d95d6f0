#include "game/match.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "ai/computer.h"
#include "game/flow.h"
#include "game/form.h"
#include "state/game_state.h"
#include "game/online_play.h"
#include "game/pacing.h"
#include "state/random.h"
#include "game/round_end.h"
#include "game/synctest.h"
#include "physics/collision.h"
#include "physics/impact_groups.h"
#include "physics/movement.h"
#include "render/match_frame.h"
#include "screens/text.h"
#include "stages/stages.h"

namespace {

struct StageRow {
    uint8_t Layout;
    uint8_t Pattern;
};

// By StageNumber 0 to 5; from stage 6 on, layout and pattern stay as they are.
constexpr StageRow StageTable[] = {{2, 2}, {0, 0}, {4, 2}, {3, 1}, {5, 1}, {8, 0}};

uint8_t RandomWhole(GameState& g, int n) {
    return static_cast<uint8_t>(std::floor(NextRandom(g) * n));
}

// The frame stands, and so does the clock; the menus keep working. True when the
// match must stop (quit, or back to the title).
bool PauseMatch(GameState& g, Form1& w) {
    w.Host.ScreenName = "Paused";
    CopySurface(w.Pics.PicMain, w.Pics.PicBack, RasterOp::SrcCopy);
    w.Pics.PicMain.FontBold = true;
    PrintOnMain(w.Pics, "PAUSE", 97, 77, RGB(250, 250, 250), 36);
    PrintOnMain(w.Pics, "PAUSE", 95, 75, RGB(60, 60, 60), 36);
    w.Pics.PicMain.FontBold = false;
    RefreshMain(w);
    for (;;) {
        WaitFrame(g, w, FrameMilliseconds);
        if (g.QuitRequested || Abandoned(w)) return true;
        if (TakeKeyPress(w.Keys, Vk::Escape)) break;
    }
    w.Host.ScreenName = "Match";
    return false;
}

// A match frame covers the one before it whole (PicLogo only while an opening overlay shows),
// so with no window it is drawn only when the next wait may look at it or leave the match, or
// when it is the last "GO!" frame, whose mask on PicLogo the round end prints over. The last
// frame of a match is always drawn.
bool MatchFrameNeeded(const GameState& g, const Form1& w) { return g.StartCountdown == 1 || NextWaitMayLook(w); }

Screen RunMatchFrames(GameState& g, Form1& w) {
    MatchLocals m;
    if (w.Host.SyncCheck) ClearSynctest(*w.Host.SyncCheck);
    for (;;) {
        // Online, a frame may start over from an earlier one (see online_play.h).
        if (w.Host.Online) PrepareOnlineFrame(g, w, m);
        WaitFrame(g, w, FrameMilliseconds);
        if (g.QuitRequested || Abandoned(w)) return StopScreen(g);
        const bool escape = TakeKeyPress(w.Keys, Vk::Escape);
        const bool hidden = std::exchange(w.Keys.PauseRequested, false);
        if (escape || hidden) {
            if (w.Host.Online && !ConfirmOnlineFrame(g, w, m)) continue;
            if (PauseMatch(g, w)) return StopScreen(g);
        }
        const FighterKeys keys = ReadFighterKeys(w.Keys);
        const uint8_t stocksBefore[2] = {g.Players[0].Stocks, g.Players[1].Stocks};
        if (w.Host.SyncCheck) KeepSynctestFrame(*w.Host.SyncCheck, g, m, w.Keys, keys);
        StepMatchFrame(g, m, keys);
        if (w.Host.SyncCheck && !CheckSynctestFrame(*w.Host.SyncCheck, g, m, w)) {
            std::fprintf(stderr, "korrivanround: %s\n", w.Host.SyncCheck->Message.c_str());
            RequestQuit(g, w);
            return Screen::Quit;
        }
        if (w.Host.Demo) {
            ++w.Host.Demo->Frames;
            for (int p = 0; p < 2; ++p)
                if (g.StartCountdown < ReadyPhaseAbove && g.Players[p].Stocks < stocksBefore[p]) ++w.Host.Demo->Falls[p];
        }
        const bool demoOver = w.Host.Demo && w.Host.Demo->FrameLimit && w.Host.Demo->Frames >= w.Host.Demo->FrameLimit;
        const bool ends = demoOver || !MatchGoesOn(g);
        // Frames an online match runs again are not shown: the present frame covers them whole.
        // A match's last frame is, for the round end builds on it.
        if (!w.Host.Replaying || ends) {
            if (ends || MatchFrameNeeded(g, w)) {
                DrawMatchFrame(g, w.Pics);
                CopySurface(w.Pics.PicMain, w.Pics.PicBack, RasterOp::SrcCopy);
            }
            RefreshMain(w);
        }
        if (demoOver) {
            RequestQuit(g, w);
            return Screen::Quit;
        }
        if (ends) {
            // Online, only a frame both sides' input confirms ends the match.
            if (w.Host.Online && !ConfirmOnlineFrame(g, w, m)) continue;
            return Screen::Match;  // on to the round end
        }
    }
}

}  // namespace

void SetUpMatch(GameState& g) {
    g.FramesLeft = static_cast<int16_t>(g.TimeLimit * 60);
    g.StartCountdown = 220;
    if (g.GameMode != ModeSingleGame && g.StageNumber <= 5) {
        g.StageLayout = StageTable[g.StageNumber].Layout;
        g.Players[1].ComPattern = StageTable[g.StageNumber].Pattern;
    }
    if (g.GameMode == ModeFiveStocks) {
        g.StageLayout = RandomWhole(g, 9);
        g.Players[1].ComPattern = RandomWhole(g, 3);
        int strength = 2 - g.StageNumber / 5;
        g.Players[1].ComStrength = static_cast<uint8_t>(strength > 0 ? strength : 0);
    }
    // Two people play a session, whatever the setup screen said.
    if (g.OnlineSession) g.PlayMode = PlayManVsMan;
    BuildStage(g);
}

void CountDownMatchClock(GameState& g) {
    g.StartCountdown = g.StartCountdown > 0 ? static_cast<uint8_t>(g.StartCountdown - 1) : 0;
    if (g.StartCountdown < ReadyPhaseAbove) g.FramesLeft = g.FramesLeft > 0 ? static_cast<int16_t>(g.FramesLeft - 1) : 0;
}

FighterKeys ReadFighterKeys(Keyboard& keys) {
    // Every key is queried in every frame, so a tap that cannot act is not kept for later.
    constexpr uint8_t Order[6] = {Vk::Z, Vk::C, Vk::X, Vk::Period, Vk::Oem102, Vk::Slash};
    FighterKeys k;
    for (int i = 0; i < 6; ++i)
        if (QueryKeyState(keys, Order[i]) != 0) k.Bits = static_cast<uint8_t>(k.Bits | 1 << i);
    return k;
}

void ApplyFighterKeys(GameState& g, FighterKeys keys) {
    for (int p = 0; p < 2; ++p) {
        if (IsComDriven(g, p)) continue;
        PlayerRecord& f = g.Players[p];
        const uint8_t k = KeysOfFighter(keys, p);
        if (k & FighterLeft) f.Action = 1;
        if (k & FighterRight) f.Action = 2;
        if (k & FighterThird) f.Action = static_cast<uint8_t>(f.Action + 3);
    }
}

void RunFighterPass(GameState& g, MatchLocals& m, int p) {
    RunFighterTimers(g, m, p);
    if (IsComDriven(g, p)) DecideComAction(g, m, p);
    RunFighterMotion(g, m, p);
}

void SimulateMatchFrame(GameState& g, MatchLocals& m) {
    RunFighterPass(g, m, 0);
    RunFighterPass(g, m, 1);
    ResolveFighterCollision(g);
}

void AgeDrawnEffects(GameState& g) {
    if (g.StartCountdown <= ReadyPhaseAbove && (g.DrawSettings & ShowImpactCircles)) AgeImpactCircles(g);
}

void StepMatchFrame(GameState& g, MatchLocals& m, FighterKeys keys) {
    CountDownMatchClock(g);
    ApplyFighterKeys(g, keys);
    SimulateMatchFrame(g, m);
    AgeDrawnEffects(g);
}

void SaveMatchSnapshot(MatchSnapshot& s, const GameState& g, const MatchLocals& m, const Keyboard& keys) {
    s.State = g;
    s.Locals = m;
    s.Keys = keys;
}

void RestoreMatchSnapshot(const MatchSnapshot& s, GameState& g, MatchLocals& m, Keyboard& keys) {
    g = s.State;
    m = s.Locals;
    keys = s.Keys;
}

bool MatchGoesOn(const GameState& g) {
    return g.Players[0].Stocks > 0 && g.Players[1].Stocks > 0 && g.FramesLeft > 0;
}

Screen RunMatch(GameState& g, Form1& w) {
    w.Host.ScreenName = "Match";
    if (g.ComDrivesBoth) {
        // The demo: endless single matches on random layouts.
        g.GameMode = ModeSingleGame;
        g.StageLayout = RandomWhole(g, 9);
        if (g.TimeLimit == 0) g.TimeLimit = 120;
    }
    SetUpMatch(g);
    if (g.QuitRequested) return Screen::Quit;
    w.Keys.MatchControls = true;
    Screen next = RunMatchFrames(g, w);
    w.Keys.MatchControls = false;
    if (next != Screen::Match) return next;
    if (g.ComDrivesBoth) {
        if (w.Host.Demo) {
            ++w.Host.Demo->Matches;
            for (int p = 0; p < 2; ++p) w.Host.Demo->Points[p] += g.Players[p].Points;
        }
        return Screen::Match;
    }
    return RunRoundEnd(g, w);
}
