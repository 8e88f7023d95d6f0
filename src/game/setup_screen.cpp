/*
 * Runs a two-page loop that edits the game state in place: stage layout and the second player's
 * pattern and strength on page 0, time limit and stocks on page 1, play mode on both. Each frame
 * waits, advances two key locks, reads the keys, applies what they allow, then rebuilds the stage
 * and draws. The loop ends by naming the next screen, or through StopScreen when a wait or a
 * transition is cut short.
 */
#include "game/setup_screen.h"

#include <algorithm>

#include "state/game_state.h"
#include "game/pacing.h"
#include "screens/screens.h"
#include "stages/stages.h"

namespace {

// Keys the setup screen reads, each queried once per frame whatever its page.
struct SetupKeys {
    bool Enter, Z, C, Left, Right, Up, Down, Space, Shift;
};

SetupKeys ReadSetupKeys(Form1& w) {
    SetupKeys k;
    k.Enter = QueryKey(w, Vk::Enter) != 0;
    k.Z = QueryKey(w, Vk::Z) != 0;
    k.C = QueryKey(w, Vk::C) != 0;
    k.Left = QueryKey(w, Vk::Left) != 0;
    k.Right = QueryKey(w, Vk::Right) != 0;
    k.Up = QueryKey(w, Vk::Up) != 0;
    k.Down = QueryKey(w, Vk::Down) != 0;
    k.Space = QueryKey(w, Vk::Space) != 0;
    k.Shift = QueryKey(w, Vk::Shift) != 0;
    return k;
}

// Takes the new value as int, so that a step out of range is caught before narrowing: a uint8_t 0
// minus 1 arrives as -1 and gives 0, not 255.
template <typename T>
T Clamped(int v, int lo, int hi) {
    return static_cast<T>(std::clamp(v, lo, hi));
}

}  // namespace

Screen RunSingleGameSetup(GameState& g, Form1& w) {
    w.Host.Running = Screen::SingleGameSetup;
    ClearSurface(w.Pics.PicBack);
    uint8_t page = 0;
    uint8_t repeat = 1;
    // Lock for Enter, Space and Shift, apart from `repeat`. Starting at 15, it reaches 0 on the
    // 15th frame, so a key still held on arrival does not act at once.
    uint8_t confirm = 15;
    PlayerRecord& com = g.Players[1];
    // Every frame draws the whole setup screen anew.
    const ComposeOnReturn composeLast{w};
    for (;;) {
        WaitFrame(g, w, FrameMilliseconds);
        if (Abandoned(w)) return StopScreen(g);
        // Zero means free. A key that acts sets 1, which wraps to 0 after 14 frames on page 0
        // (modulus 15) and after 7 on page 1 (modulus 8), so held keys step twice as fast there.
        if (repeat != 0) repeat = static_cast<uint8_t>((repeat + 1) % (15 - 7 * page));
        if (confirm > 0) --confirm;
        const SetupKeys k = ReadSetupKeys(w);

        // Enter ignores `repeat`, but setting `confirm` again also bars Space and Shift for the
        // rest of this frame.
        if (k.Enter && confirm == 0) {
            g.PlayMode = static_cast<uint8_t>((g.PlayMode + 1) % 2);
            confirm = 15;
        }
        // The first key in this order that may act does; it then holds the others off.
        auto acts = [&](bool pressed) {
            if (!pressed || repeat != 0) return false;
            repeat = 1;
            return true;
        };
        if (page == 0) {
            // Adding LayoutCount first keeps the remainder from going negative: layout 0 steps
            // back to LayoutCount - 1.
            if (acts(k.Z)) g.StageLayout = static_cast<uint8_t>((g.StageLayout + LayoutCount - 1) % LayoutCount);
            if (acts(k.C)) g.StageLayout = static_cast<uint8_t>((g.StageLayout + 1) % LayoutCount);
            if (acts(k.Left)) com.ComPattern = Clamped<uint8_t>(com.ComPattern - 1, 0, 2);
            if (acts(k.Right)) com.ComPattern = Clamped<uint8_t>(com.ComPattern + 1, 0, 2);
            if (acts(k.Up)) com.ComStrength = Clamped<uint8_t>(com.ComStrength - 1, 0, 2);
            if (acts(k.Down)) com.ComStrength = Clamped<uint8_t>(com.ComStrength + 1, 0, 2);
            // `confirm` is tested inside the argument, so a Space pressed too early does not start
            // the repeat lock.
            if (acts(k.Space && confirm == 0)) {
                page = 1;
                confirm = 15;
                if (PlayTransition(g, w, WipeToSetupSecondPage, PageTurnStep)) return StopScreen(g);
            }
            if (acts(k.Shift && confirm == 0)) {
                g.GameMode = ModeFiveStages;
                if (PlayTransition(g, w, WipeToTitle, WipeStep)) return StopScreen(g);
                return Screen::Title;
            }
        } else {
            if (acts(k.Z)) g.TimeLimit = Clamped<int16_t>(g.TimeLimit - 10, 10, 300);
            if (acts(k.C)) g.TimeLimit = Clamped<int16_t>(g.TimeLimit + 10, 10, 300);
            if (acts(k.Left)) g.StockSetting = Clamped<uint8_t>(g.StockSetting - 1, 2, 21);
            if (acts(k.Right)) g.StockSetting = Clamped<uint8_t>(g.StockSetting + 1, 2, 21);
            if (acts(k.Space && confirm == 0)) {
                if (PlayTransition(g, w, WipeToFreeStage, WipeStep)) return StopScreen(g);
                return Screen::Match;
            }
            if (acts(k.Shift && confirm == 0)) {
                page = 0;
                confirm = 15;
                if (PlayTransition(g, w, WipeToSetup, PageTurnStep)) return StopScreen(g);
            }
        }
        if (g.QuitRequested) return Screen::Quit;
        BuildStage(g);
        DrawLoopFrame(g, w, [page](const GameState& s, Pictures& pics) { DrawSingleGameSetup(s, pics, page, 0); });
        RefreshMain(w);
    }
}
