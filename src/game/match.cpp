/*
 * Advances a match frame by frame on plain state, without window or timing. SetUpMatch prepares
 * the state, StepMatchFrame then runs its pieces in a fixed order, and MatchGoesOn tells whether
 * another frame follows. Replays and online play step the same frames again from a snapshot, so
 * changing the order of the steps or of the random draws changes their outcome.
 */
#include "game/match.h"

#include "ai/computer.h"
#include "physics/collision.h"
#include "physics/impact_groups.h"
#include "physics/movement.h"
#include "stages/stages.h"
#include "state/game_state.h"
#include "state/random.h"

namespace {

struct StageRow {
    uint8_t Layout;
    uint8_t Pattern;
};

// By StageNumber 0 to 5; from stage 6 on, layout and pattern stay as they are.
constexpr StageRow StageTable[] = {{2, 2}, {0, 0}, {4, 2}, {3, 1}, {5, 1}, {8, 0}};

}  // namespace

void SetUpMatch(GameState& g) {
    // 60 frames for each unit of TimeLimit: 120 gives 7200, and the int16_t holds up to 546 units.
    g.FramesLeft = static_cast<int16_t>(g.TimeLimit * 60);
    g.StartCountdown = 220;
    if (g.GameMode != ModeSingleGame && g.StageNumber <= 5) {
        g.StageLayout = StageTable[g.StageNumber].Layout;
        g.Players[1].ComPattern = StageTable[g.StageNumber].Pattern;
    }
    // Comes after the table, so the random layout and pattern replace the ones it gave.
    if (g.GameMode == ModeFiveStocks) {
        g.StageLayout = RandomWhole(g, LayoutCount);
        g.Players[1].ComPattern = RandomWhole(g, 3);
        // Whole division: stages 0 to 4 give 2, 5 to 9 give 1, 10 to 14 give 0. Stage 15 gives -1,
        // which unclamped would become 255 in the uint8_t.
        int strength = 2 - g.StageNumber / 5;
        g.Players[1].ComStrength = static_cast<uint8_t>(strength > 0 ? strength : 0);
    }
    // Two people play a session, whatever the setup screen said.
    if (g.OnlineSession) g.PlayMode = PlayManVsMan;
    BuildStage(g);
}

void CountDownMatchClock(GameState& g) {
    g.StartCountdown = g.StartCountdown > 0 ? static_cast<uint8_t>(g.StartCountdown - 1) : 0;
    // Tests the countdown already lowered above; until it is under ReadyPhaseAbove the match clock
    // stands.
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
        if (k & FighterLeft) f.Action = ActionLeft;
        if (k & FighterRight) f.Action = ActionRight;
        // Added to the direction, so it must come after the two assignments, which would overwrite
        // it. With left and right both down, right wins.
        if (k & FighterThird) f.Action = static_cast<uint8_t>(f.Action + ActionJump);
    }
}

void RunFighterPass(GameState& g, MatchLocals& m, int p) {
    RunFighterTimers(g, m, p);
    if (IsComDriven(g, p)) DecideComAction(g, m, p);
    RunFighterMotion(g, m, p);
}

void SimulateMatchFrame(GameState& g, MatchLocals& m) {
    // Fighter 0 finishes its whole pass before fighter 1 starts, and the collision is resolved
    // only once both have moved.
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
    // Not a plain assignment as in saving, because part of `g` belongs to the host and must
    // survive the rewind.
    CopyGameCourse(s.State, g);
    m = s.Locals;
    keys = s.Keys;
}

bool MatchGoesOn(const GameState& g) {
    return g.Players[0].Stocks > 0 && g.Players[1].Stocks > 0 && g.FramesLeft > 0;
}
