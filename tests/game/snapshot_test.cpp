// A match frame steps without a host, and a snapshot taken before a frame brings back
// everything that frame depends on: what rollback netplay needs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "game/match.h"
#include "state/random.h"
#include "support/test_support.h"

namespace {

// Key events of one frame, as the host would deliver them before the frame's keys are read.
struct KeyEvent {
    uint8_t Vk;
    bool Down;
};
using FrameEvents = std::vector<KeyEvent>;

constexpr uint8_t MashedKeys[] = {Vk::Z, Vk::C, Vk::X, Vk::Period, Vk::Oem102, Vk::Slash};

std::vector<FrameEvents> MashKeys(uint32_t seed, int frames) {
    std::mt19937 mash(seed);
    std::vector<FrameEvents> out(frames);
    for (FrameEvents& f : out) {
        // Taps shorter than a frame too: a key may go down and up between two reads.
        while (mash() % 3 == 0) f.push_back({MashedKeys[mash() % 6], mash() % 2 == 0});
    }
    return out;
}

// A zeroed record, so that whole-object byte comparisons see no stray padding.
std::unique_ptr<MatchSnapshot> ZeroedSnapshot() {
    auto s = std::make_unique<MatchSnapshot>();
    std::memset(static_cast<void*>(s.get()), 0, sizeof(MatchSnapshot));
    return s;
}

struct SteppedMatch {
    std::unique_ptr<MatchSnapshot> Live = ZeroedSnapshot();  // the running match, in snapshot form

    void Step(const FrameEvents& events) {
        for (const KeyEvent& e : events) {
            if (e.Down) SetKeyDown(Live->Keys, e.Vk);
            else SetKeyUp(Live->Keys, e.Vk);
        }
        StepMatchFrame(Live->State, Live->Locals, ReadFighterKeys(Live->Keys));
        if (!MatchGoesOn(Live->State)) SetUpMatch(Live->State);
    }
    void Save(MatchSnapshot& s) const { SaveMatchSnapshot(s, Live->State, Live->Locals, Live->Keys); }
    void Restore(const MatchSnapshot& s) { RestoreMatchSnapshot(s, Live->State, Live->Locals, Live->Keys); }
};

bool SameBytes(const MatchSnapshot& a, const MatchSnapshot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(MatchSnapshot, RestoringAndSteppingAgainGivesTheSameBytes) {
    struct Case {
        const char* Name;
        uint8_t Layout, PlayMode, ComDrivesBoth;
    } cases[] = {
        {"Man vs Com", 2, 0, 0},
        {"Man vs Man", 6, 1, 0},
        {"the computer on both sides", 8, 0, 1},
    };
    constexpr int Frames = 2400;
    constexpr int SavedAt = 700;  // inside the second minute: rings, falls and entries behind it
    for (const Case& c : cases) {
        SteppedMatch match;
        SetSingleGameSettings(match.Live->State, 30);
        SeedRandom(match.Live->State, 5 + c.Layout);
        match.Live->State.StageLayout = c.Layout;
        match.Live->State.PlayMode = c.PlayMode;
        match.Live->State.ComDrivesBoth = c.ComDrivesBoth;
        match.Live->Keys.MatchControls = true;
        SetUpMatch(match.Live->State);
        const std::vector<FrameEvents> events = MashKeys(31 + c.Layout, Frames);

        auto saved = ZeroedSnapshot();
        std::vector<std::unique_ptr<MatchSnapshot>> after;  // after each frame from SavedAt on
        for (int f = 0; f < Frames; ++f) {
            if (f == SavedAt) match.Save(*saved);
            match.Step(events[f]);
            if (f >= SavedAt) {
                after.push_back(ZeroedSnapshot());
                match.Save(*after.back());
            }
        }

        // A rollback: other input for a while (a wrong guess of the far side's keys), then
        // back to the snapshot and the real input once more.
        match.Restore(*saved);
        const std::vector<FrameEvents> guess = MashKeys(999, 300);
        for (const FrameEvents& e : guess) match.Step(e);
        ASSERT_FALSE(SameBytes(*match.Live, *after[299])) << c.Name << ": the guessed input changed nothing";

        match.Restore(*saved);
        auto back = ZeroedSnapshot();
        match.Save(*back);
        ASSERT_TRUE(SameBytes(*back, *saved)) << c.Name << ": the restore left something of the guess behind";
        for (int f = SavedAt; f < Frames; ++f) {
            match.Step(events[f]);
            ASSERT_TRUE(SameBytes(*match.Live, *after[f - SavedAt])) << c.Name << ", frame " << f;
        }
    }
}

// The latches are part of the snapshot: a tap between two reads still counts after a restore.
TEST(MatchSnapshot, KeepsATapThatWasNotReadYet) {
    SteppedMatch match;
    SetRunningMatch(match.Live->State, 0, 1);
    match.Live->Keys.MatchControls = true;
    SetKeyDown(match.Live->Keys, Vk::C);
    SetKeyUp(match.Live->Keys, Vk::C);
    auto saved = ZeroedSnapshot();
    match.Save(*saved);
    const FighterKeys first = ReadFighterKeys(match.Live->Keys);
    EXPECT_EQ(KeysOfFighter(first, 0), FighterRight);
    EXPECT_EQ(ReadFighterKeys(match.Live->Keys).Bits, 0) << "the latch is read once";
    match.Restore(*saved);
    EXPECT_EQ(ReadFighterKeys(match.Live->Keys).Bits, first.Bits);
}

// Each side of a session keeps its own clock reading through a rollback.
TEST(MatchSnapshot, RestoreKeepsTheHostsClockReading) {
    SteppedMatch match;
    SetRunningMatch(match.Live->State, 0, 1);
    match.Live->State.LastTick = 1000;
    auto saved = ZeroedSnapshot();
    match.Save(*saved);
    match.Step({{Vk::C, true}});
    match.Live->State.LastTick = 1017;
    match.Restore(*saved);
    EXPECT_EQ(match.Live->State.LastTick, 1017u);
    match.Live->State.LastTick = 1000;
    auto back = ZeroedSnapshot();
    match.Save(*back);
    EXPECT_TRUE(SameBytes(*back, *saved)) << "everything else is the snapshot's";
}

TEST(MatchSnapshot, FighterKeysHoldThreeBitsPerFighter) {
    FighterKeys k;
    k = WithFighterKeys(k, 1, FighterLeft | FighterThird);
    k = WithFighterKeys(k, 0, FighterRight);
    EXPECT_EQ(k.Bits, 0b101010);
    EXPECT_EQ(KeysOfFighter(k, 0), FighterRight);
    EXPECT_EQ(KeysOfFighter(k, 1), FighterLeft | FighterThird);
    k = WithFighterKeys(k, 1, 0);
    EXPECT_EQ(k.Bits, FighterRight);
}

}  // namespace
