// Sound listens to the game and never steers it: the same recorded game reaches the same
// states with a listener or without, and the listener hears what happened.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "game/flow_helpers.h"
#include "state/game_state.h"
#include "game/sound_cues.h"

namespace {

using K = SoundCue::Kind;

// Stands in for the platform during the recorded game: it tallies the cues handed to PlaySounds
// and keeps the loudest collision, for the test to read once the run is over.
struct ListeningHost : HeadlessPlatform {
    std::map<K, int> Heard;
    float LoudestHit = 0;
    void PlaySounds(const std::vector<SoundCue>& cues) override {
        for (const SoundCue& c : cues) {
            // The first cue of a kind creates its entry at 0 before counting. Reading a kind that
            // was never heard gives 0 the same way, so the test's later lookup fails its
            // expectation and does not throw.
            ++Heard[c.Type];
            if (c.Type == K::Collision) LoudestHit = std::max(LoudestHit, c.Loudness);
        }
    }
};

// Single Game from the title, then player 1 mashed against the computer until the clock runs out.
std::vector<std::pair<uint32_t, std::string>> MashedSingleGame() {
    std::vector<std::pair<uint32_t, std::string>> e = {
        {1, "down down"}, {29, "up down"}, {30, "down space"}, {31, "up space"}, {74, "down space"}, {120, "up space"}};
    static const char* keys[] = {"z", "c", "x"};
    // The fixed seed makes each call build the same script. The comparison rests on this, because
    // the quiet and the heard run each call this function for themselves.
    std::mt19937 random(11);
    // Which keys are held at the moment, so that presses and releases of one key alternate: the
    // first event for z is "down z", the next "up z".
    bool down[3] = {};
    // Each step is 1 to 9 waits, so the events stay in rising order with no two on the same wait.
    // They start after the last menu event at 120 and stop short of the close at 9000.
    for (uint32_t wait = 200; wait < 9000; wait += 1 + random() % 9) {
        const size_t k = random() % 3;
        e.push_back({wait, std::string(down[k] ? "up " : "down ") + keys[k]});
        down[k] = !down[k];
    }
    e.push_back({9000, "close"});
    return e;
}

TEST(SoundCues, ARecordedGameReachesTheSameStatesHeardOrNot) {
    const std::vector<uint32_t> dumps = Every(500, 100, 8600);
    FlowRun quiet("quiet");
    quiet.Play(MashedSingleGame(), dumps);

    FlowRun heard("heard");
    ListeningHost host;
    // The listener goes in before Play, so that it is there from the first event on.
    heard.Game.W().Host.Os = &host;
    heard.Game.W().Host.Listening = true;
    heard.Play(MashedSingleGame(), dumps);

    for (uint32_t wait : dumps) EXPECT_EQ(heard.Dumps[wait], quiet.Dumps[wait]) << "state at wait " << wait;
    // And the listener heard the game it did not change.
    for (K kind : {K::Cursor, K::Confirm, K::Ready, K::Go, K::Collision, K::Dash, K::Jump, K::RoundEnd})
        EXPECT_GT(host.Heard[kind], 0) << "no cue of kind " << static_cast<int>(kind);
    // LoudestHit starts at 0, so a game with no collision cue fails here too. As it is a maximum,
    // the upper bound below holds for every collision heard.
    EXPECT_GT(host.LoudestHit, 0.25f);
    EXPECT_LE(host.LoudestHit, 1.0f);
}

// What the listener makes of single changes between two waits, in the clock phase of a
// match unless a case starts elsewhere.
TEST(SoundCues, EachChangeSoundsOnce) {
    // One change to the state: ScreenBefore goes with the first listen, Running with the second,
    // and Change is applied between them.
    struct Case {
        const char* Name;
        Screen ScreenBefore;
        Screen Running;
        uint8_t Countdown;
        void (*Change)(GameState&);
        std::vector<K> Expected;
    };
    const Case cases[] = {
        {"nothing", Screen::Match, Screen::Match, 50, [](GameState&) {}, {}},
        {"the match starts", Screen::Match, Screen::Match, 50, [](GameState& g) { g.StartCountdown = 220; }, {K::Ready}},
        {"GO", Screen::Match, Screen::Match, 120, [](GameState& g) { g.StartCountdown = 100; }, {K::Go}},
        {"a fall", Screen::Match, Screen::Match, 50, [](GameState& g) { g.Players[0].Stocks -= 1; }, {K::Fall}},
        {"an entry", Screen::Match, Screen::Match, 50, [](GameState& g) { g.Players[1].SpawnTimer = 100; }, {K::Entry}},
        {"a hit", Screen::Match, Screen::Match, 50,
         [](GameState& g) {
             g.Players[0].PointsDelta = 50;
             g.Players[0].PointsDeltaTimer = 100;
         },
         {K::Collision}},
        {"a dash", Screen::Match, Screen::Match, 50, [](GameState& g) { g.Players[1].DashTimer = 400; }, {K::Dash}},
        {"a jump", Screen::Match, Screen::Match, 50,
         [](GameState& g) {
             g.Players[0].Ground = 0;
             // The negative VY makes this a jump: the next case clears Ground alone and expects
             // silence.
             g.Players[0].VY = -3;
         },
         {K::Jump}},
        {"walked off a floor", Screen::Match, Screen::Match, 50, [](GameState& g) { g.Players[0].Ground = 0; }, {}},
        {"a wall struck", Screen::Match, Screen::Match, 50, [](GameState& g) { g.WallImpacts[1].FlashTimer = 20; }, {K::Wall}},
        {"a second of the last five", Screen::Match, Screen::Match, 50, [](GameState& g) { g.FramesLeft = 239; }, {K::Tick}},
        {"time up", Screen::Match, Screen::Match, 50, [](GameState& g) { g.FramesLeft = 0; }, {K::TimeUp}},
        {"the round ends", Screen::Match, Screen::RoundEnd, 50, [](GameState&) {}, {K::RoundEnd}},
        {"the cursor on the title", Screen::Title, Screen::Title, 0, [](GameState& g) { g.GameMode = 1; }, {K::Cursor}},
        {"a mode chosen", Screen::Title, Screen::SingleGameSetup, 0, [](GameState&) {}, {K::Confirm}},
    };
    for (const Case& c : cases) {
        GameState g;
        SetDefaultGameState(g);
        g.StartCountdown = c.Countdown;
        // High enough that cases leaving the clock alone expect no tick. The tick case drops it
        // from 241 to 239, and the time up case goes straight to 0 and expects TimeUp alone.
        g.FramesLeft = 241;
        for (PlayerRecord& f : g.Players) {
            // Starting values the cases can move away from: a fall takes Stocks from 3 to 2, a
            // jump clears Ground, and a dash lifts DashTimer from 90 to 400.
            f.Stocks = 3;
            f.Ground = 1;
            f.DashTimer = 90;
        }
        // A new watch for each case, since it carries what the last listen saw into the next one.
        SoundWatch watch;
        std::vector<SoundCue> cues;
        ListenToGame(g, c.ScreenBefore, watch, cues);
        EXPECT_TRUE(cues.empty()) << c.Name << ": the first listen only remembers";
        c.Change(g);
        ListenToGame(g, c.Running, watch, cues);
        std::vector<K> kinds;
        for (const SoundCue& s : cues) kinds.push_back(s.Type);
        // Compares order and number as well as kind, so a cue sounded twice or an extra one beside
        // the expected cue fails.
        EXPECT_EQ(kinds, c.Expected) << c.Name;
    }
}

}  // namespace
