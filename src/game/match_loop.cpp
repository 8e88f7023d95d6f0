#include "game/match_loop.h"

#include <cstdio>
#include <utility>

#include "game/form.h"
#include "game/match.h"
#include "game/online_hook.h"
#include "game/pacing.h"
#include "game/round_end.h"
#include "game/synctest.h"
#include "game/theatre.h"
#include "render/match_frame.h"
#include "screens/text.h"
#include "stages/stages.h"
#include "state/game_state.h"
#include "state/random.h"

namespace {

// The frame stands, and so does the clock; the menus keep working. True when the
// match must stop (quit, or back to the title).
bool PauseMatch(GameState& g, Form1& w) {
    w.Host.Running = Screen::Paused;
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
    w.Host.Running = Screen::Match;
    return false;
}

// A match frame covers the one before it whole (PicLogo only while an opening overlay shows),
// so with no window it is drawn only when the next wait may look at it or leave the match, or
// when it is the last "GO!" frame, whose mask on PicLogo the round end prints over. The last
// frame of a match is always drawn.
bool MatchFrameNeeded(const GameState& g, const Form1& w) { return g.StartCountdown == 1 || NextWaitMayLook(w); }

Screen RunMatchFrames(GameState& g, Form1& w, MatchLocals& m) {
    if (w.Host.SyncCheck) ClearSynctest(*w.Host.SyncCheck);
    for (;;) {
        if (w.Host.Viewing) KeepTheatreSnapshot(*w.Host.Viewing, g, w, m);
        // Online, a frame may start over from an earlier one (see online_play.h).
        if (w.Host.OnlineCalls) w.Host.OnlineCalls->PrepareFrame(g, w, m);
        WaitFrame(g, w, FrameMilliseconds);
        if (g.QuitRequested || Abandoned(w)) return StopScreen(g);
        if (w.Host.OnlineCalls && w.Host.OnlineCalls->FrameDoomed(w)) continue;
        const bool escape = TakeKeyPress(w.Keys, Vk::Escape);
        const bool hidden = std::exchange(w.Keys.PauseRequested, false);
        if (escape || hidden) {
            if (w.Host.OnlineCalls && !w.Host.OnlineCalls->ConfirmFrame(g, w, m)) continue;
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
            if (w.Host.OnlineCalls && !w.Host.OnlineCalls->ConfirmFrame(g, w, m)) continue;
            return Screen::Match;  // on to the round end
        }
    }
}

}  // namespace

Screen RunMatch(GameState& g, Form1& w) {
    w.Host.Running = Screen::Match;
    if (g.ComDrivesBoth) {
        // The demo: endless single matches on random layouts.
        g.GameMode = ModeSingleGame;
        g.StageLayout = RandomWhole(g, LayoutCount);
        if (g.TimeLimit == 0) g.TimeLimit = 120;
    }
    SetUpMatch(g);
    if (g.QuitRequested) return Screen::Quit;
    w.Keys.MatchControls = true;
    // Only a running match pauses: Esc before it (on the title, the setup screen, a round's
    // end) and a request left from the last match are spent here.
    TakeKeyPress(w.Keys, Vk::Escape);
    w.Keys.PauseRequested = false;
    return ResumeMatch(g, w, MatchLocals{});
}

Screen ResumeMatch(GameState& g, Form1& w, MatchLocals m) {
    Screen next = RunMatchFrames(g, w, m);
    w.Keys.MatchControls = false;
    if (next != Screen::Match) return next;
    ++w.Host.MatchesEnded;
    if (g.ComDrivesBoth) {
        if (w.Host.Demo) {
            ++w.Host.Demo->Matches;
            for (int p = 0; p < 2; ++p) w.Host.Demo->Points[p] += g.Players[p].Points;
        }
        return Screen::Match;
    }
    return RunRoundEnd(g, w);
}
