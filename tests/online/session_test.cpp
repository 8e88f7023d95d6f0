// Two copies of the game in one process, joined by the in-process link: they must play
// the same game however the link delays, drops, doubles and reorders their input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "game/online_play.h"
#include "game/platform/headless.h"
#include "game/script.h"
#include "support/link.h"
#include "support/test_support.h"

namespace {

struct Side {
    HeadlessPlatform Os;
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    Script Events;
    OnlinePlay Op;
    ScriptRecorder Recorder;
    std::string Error;
    Screen First = Screen::Quit;
};

// Plays one side to its end. No glyphs: two threads must not share one font cache.
void PlaySide(Side& side, Transport& link, bool host, const std::string& script, const std::string& dir,
              uint8_t inputDelay, std::atomic<uint32_t>* joined = nullptr) {
    InitForm(*side.W, &side.Os, nullptr);
    side.W->Host.Scores.Path = dir + "/hiscr.hsc";
    if (!ParseScript(script, side.Events, side.Error)) return;
    side.W->Host.Playback = &side.Events;
    side.W->Host.EndWhenPlaybackEnds = true;
    if (!OpenRecorder(side.Recorder, dir + "/record.txt", side.Error)) return;
    side.W->Host.Recorder = &side.Recorder;
    side.Op.QuitAtEnd = true;
    side.W->Host.OutFolder = dir;
    side.Op.DumpPrefix = "desync";
    StartOptions start;
    start.Seed = 4242;
    side.First = StartOnlineGame(*side.G, *side.W, side.Op, link, host, inputDelay, start, nullptr, 5000, side.Error);
    if (joined) *joined = side.Op.Link.Token;
    if (side.First != Screen::Quit) RunGame(*side.G, *side.W, side.First);
    CloseRecorder(side.Recorder);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keys mashed at random up to `lastEvent`, a dump every 50 waits; the host also works the
// menus so that matches start, and closes at `closeAt`; after `gotitleAfter` it may go back
// to the title (F7), which ends the session.
std::string MashedScript(bool host, uint32_t seed, uint32_t lastEvent, uint32_t closeAt,
                         uint32_t gotitleAfter = UINT32_MAX) {
    std::mt19937 mash(seed);
    const char* fighterKeys[] = {"z", "c", "x"};
    const char* menuKeys[] = {"space", "space", "down", "up", "left", "right", "enter", "shift", "escape"};
    std::ostringstream s;
    for (uint32_t wait = 1; wait < closeAt; ++wait) {
        if (wait % 50 == 0) s << wait << " state " << wait << ".json\n";
        if (wait > lastEvent) continue;
        if (host && wait > gotitleAfter && mash() % 1500 == 0) s << wait << " menu gotitle\n";
        if (mash() % 700 == 0) s << wait << " menu circle\n";
        if (mash() % 3 == 0) s << wait << " down " << fighterKeys[mash() % 3] << "\n";
        if (mash() % 3 == 0) s << wait << " up " << fighterKeys[mash() % 3] << "\n";
        // The host taps a menu key now and then, so that games start, pause and end.
        if (host && wait % 2 == 0 && mash() % 8 == 0) {
            const char* key = menuKeys[mash() % std::size(menuKeys)];
            s << wait << " down " << key << "\n" << wait + 1 << " up " << key << "\n";
        }
    }
    s << closeAt << " close\n";
    return s.str();
}

struct Played {
    std::string Dirs[2];
    Side Sides[2];
};

void PlayScripts(Played& p, const LinkConditions& conditions, uint8_t inputDelay, const std::string& hostScript,
                 const std::string& joinScript, const std::string& name) {
    LinkEnds link = MakeLink(conditions);
    p.Dirs[0] = MakeTempDir("host" + name);
    p.Dirs[1] = MakeTempDir("join" + name);
    std::thread joiner([&] { PlaySide(p.Sides[1], *link.Joiner, false, joinScript, p.Dirs[1], 0); });
    PlaySide(p.Sides[0], *link.Host, true, hostScript, p.Dirs[0], inputDelay);
    joiner.join();
}

void PlaySession(Played& p, const LinkConditions& conditions, uint8_t inputDelay, uint32_t waits) {
    PlayScripts(p, conditions, inputDelay, MashedScript(true, 11, waits - 40, waits), MashedScript(false, 12, waits - 40, waits + 200),
                std::to_string(conditions.Seed));
}

// The dumps of both sides are the same bytes wait for wait, up to where the session ended.
void ExpectSameDumps(const Played& p, uint32_t waits) {
    ASSERT_EQ(p.Sides[0].Error, "");
    ASSERT_EQ(p.Sides[1].Error, "");
    for (int side = 0; side < 2; ++side)
        EXPECT_NE(p.Sides[side].Op.Link.Ended, SessionEnd::Desync) << p.Sides[side].Op.Link.EndMessage;
    // Once the session is over each side plays on alone.
    const uint32_t ended = std::min(p.Sides[0].Op.FinishedAt, p.Sides[1].Op.FinishedAt);
    int compared = 0;
    for (uint32_t wait = 50; wait < std::min(waits, ended); wait += 50) {
        const std::string host = ReadFile(p.Dirs[0] + "/" + std::to_string(wait) + ".json");
        const std::string join = ReadFile(p.Dirs[1] + "/" + std::to_string(wait) + ".json");
        ASSERT_FALSE(host.empty()) << "wait " << wait;
        ASSERT_EQ(host, join) << "wait " << wait;
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

void ExpectSameGame(const Played& p, uint32_t waits) {
    ExpectSameDumps(p, waits);
    const std::string recorded = ReadFile(p.Dirs[0] + "/record.txt");
    EXPECT_EQ(recorded, ReadFile(p.Dirs[1] + "/record.txt"));
    EXPECT_NE(recorded.find("seed 4242\nonline\n"), std::string::npos);
    EXPECT_NE(recorded.find(" down period"), std::string::npos) << "the joiner's keys play fighter 1";
    EXPECT_EQ(p.Sides[1].Op.Link.Ended, SessionEnd::PeerLeft);
}

TEST(Session, BothSidesPlayTheSameGameOverAnyLink) {
    struct Case {
        const char* What;
        LinkConditions Link;
        uint8_t InputDelay;
    };
    const Case cases[] = {
        {"a clean link", {0, 0, 0, 0, 0, 1}, 2},
        {"delay and jitter", {3, 4, 0, 0, 0, 2}, 4},
        {"loss, duplication and reordering", {2, 3, 0.2, 0.1, 0.2, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Played p;
        PlaySession(p, c.Link, c.InputDelay, 1500);
        ExpectSameGame(p, 1500);
        // The matches ran ahead on predictions and went back when they were wrong.
        EXPECT_GT(p.Sides[0].Op.Rollback.Rollbacks + p.Sides[1].Op.Rollback.Rollbacks, 0u);
        const SessionStats& stats = p.Sides[1].Op.Link.Stats;
        EXPECT_EQ(stats.Malformed + stats.Foreign + stats.Oversized + stats.OutOfWindow, 0u);
    }
}

// Sessions played side by side, each on its own link with its own two scripts, until all have ended.
void PlaySessions(std::vector<Played>& played, const std::vector<LinkConditions>& links,
                  const std::function<std::string(bool host, uint32_t seed)>& script) {
    played = std::vector<Played>(links.size());
    std::vector<std::thread> running;
    for (size_t i = 0; i < links.size(); ++i)
        running.emplace_back([&, i] {
            const uint32_t seed = 31 + 2 * static_cast<uint32_t>(i);
            PlayScripts(played[i], links[i], 2, script(true, seed), script(false, seed + 1), std::to_string(seed));
        });
    for (std::thread& t : running) t.join();
}

// The host takes the game to a Single Game of 10 s; nobody plays, so every match is a draw on
// time and the next an overtime, whose end gives the mode back before the next draw.
std::string OvertimesScript(bool host, uint32_t closeAt) {
    std::vector<std::pair<uint32_t, std::string>> lines;
    if (host)
        lines = {{40, "down up"},     {44, "up up"},      {100, "down space"}, {102, "up space"}, {200, "down space"},
                 {202, "up space"},   {260, "down z"},    {460, "up z"},       {500, "down space"}, {502, "up space"}};
    for (uint32_t wait = 50; wait < closeAt; wait += 50) lines.emplace_back(wait, "state " + std::to_string(wait) + ".json");
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream s;
    for (const auto& [wait, event] : lines) s << wait << " " << event << "\n";
    s << (host ? closeAt : closeAt + 200) << " close\n";
    return s.str();
}

// The two sides hash each wait's state at one point whether its frame ran on a prediction,
// was confirmed or ran again: matches that end or pause on a predicted frame, by every way a
// match ends, never read as a desync.
TEST(Session, MatchesEndingOnAPredictedFrameHashTheSameOnBothSides) {
    struct Case {
        const char* What;
        std::function<std::string(bool, uint32_t)> Script;
        uint32_t Waits;
    };
    const Case cases[] = {
        {"time up, draws into overtime and the overtimes' ends", [](bool host, uint32_t) { return OvertimesScript(host, 6000); }, 6000},
        {"ring outs, pauses, the game's end and F7",
         [](bool host, uint32_t seed) { return MashedScript(host, seed, 3960, host ? 4000 : 4200, 1500); }, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<LinkConditions> links;
        for (uint64_t seed = 1; seed <= 12; ++seed)
            links.push_back({static_cast<uint32_t>(1 + seed % 4), static_cast<uint32_t>(seed % 5), 0.05 * (seed % 3),
                             0.02, 0.05 * (seed % 2), seed});
        std::vector<Played> played;
        PlaySessions(played, links, c.Script);
        uint64_t predictedStops = 0;
        for (const Played& p : played) {
            ExpectSameDumps(p, c.Waits);
            for (const Side& side : p.Sides) predictedStops += side.Op.Rollback.PredictedStops;
        }
        EXPECT_GT(predictedStops, 10u) << "the matches ended and paused on predicted frames";
    }
}

// Mashed long games through a slow, jittery and lossy link, as two players over the internet
// would have them, where a match's end on a predicted frame was once taken for a desync.
TEST(Session, LongMashedGamesThroughASlowLossyLinkNeverPart) {
    std::vector<LinkConditions> links;
    for (uint64_t seed = 1; seed <= 3; ++seed) links.push_back({40, 20, 0.05, 0, 0.05, seed});
    std::vector<Played> played;
    PlaySessions(played, links, [](bool host, uint32_t seed) { return MashedScript(host, seed, 23960, host ? 24000 : 24200); });
    for (const Played& p : played) ExpectSameGame(p, 24000);
}

// A link slower than the prediction window: the matches run 8 frames ahead of the other
// side's input and wait there, and a rollback then runs at most those 8 frames again, not the
// frame in which the misprediction came to light as well.
TEST(Session, ARollbackRunsAtMostTheWindowAgain) {
    Played p;
    PlaySession(p, {30, 0, 0, 0, 0, 5}, 2, 1500);
    ExpectSameGame(p, 1500);
    for (const Side& side : p.Sides) {
        const RollbackStats& r = side.Op.Rollback;
        EXPECT_GT(r.WindowStalls, 0u) << "the window filled";
        ASSERT_FALSE(r.Depths.empty());
        EXPECT_EQ(*std::max_element(r.Depths.begin(), r.Depths.end()), MaxPredictedFrames);
    }
}

// A recording with dump lines put in among its events, in wait order as scripts want them.
std::string WithDumps(const std::string& recording, uint32_t every, uint32_t until) {
    std::vector<std::pair<uint32_t, std::string>> lines;
    std::istringstream in(recording);
    std::string head;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("seed", 0) == 0 || line == "online") head += line + "\n";
        else lines.emplace_back(std::stoul(line), line);
    }
    for (uint32_t wait = every; wait < until; wait += every)
        lines.emplace_back(wait, std::to_string(wait) + " state " + std::to_string(wait) + ".json");
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& l : lines) head += l.second + "\n";
    return head;
}

TEST(Session, TheRecordingReplaysOfflineToTheSameStates) {
    Played p;
    PlaySession(p, {1, 2, 0.05, 0, 0.05, 4}, 2, 1200);
    ExpectSameGame(p, 1200);
    const std::string dir = MakeTempDir("replay");
    HeadlessGame game;
    game.W().Host.Scores.Path = p.Dirs[0] + "/hiscr.hsc";
    game.W().Host.OutFolder = dir;
    game.Play(WithDumps(ReadFile(p.Dirs[1] + "/record.txt"), 50, 1160));
    for (uint32_t wait = 50; wait < 1160; wait += 50) {
        auto offline = nlohmann::json::parse(ReadFile(dir + "/" + std::to_string(wait) + ".json"));
        const auto online = nlohmann::json::parse(ReadFile(p.Dirs[0] + "/" + std::to_string(wait) + ".json"));
        // A session's dumps leave the clock out: each side reads its own.
        EXPECT_EQ(online["LastTick"], 0);
        offline["LastTick"] = 0;
        EXPECT_EQ(offline, online) << "wait " << wait;
    }
}

TEST(Session, AnotherBuildIsRefusedOnBothSides) {
    LinkEnds link = MakeLink({});
    std::string errors[2];
    bool opened[2] = {true, true};
    std::thread joiner([&] {
        Session s;
        SessionStart start;
        opened[1] = OpenSession(s, *link.Joiner, false, 2, 0x1111, start, nullptr, 5000, errors[1]);
    });
    Session s;
    SessionStart start;
    opened[0] = OpenSession(s, *link.Host, true, 2, 0x2222, start, nullptr, 5000, errors[0]);
    joiner.join();
    for (int side = 0; side < 2; ++side) {
        EXPECT_FALSE(opened[side]);
        EXPECT_NE(errors[side].find("other rules or another build"), std::string::npos) << errors[side];
    }
}

TEST(Session, FiveSecondsOfSilenceEndTheSession) {
    LinkEnds link = MakeLink({});
    Side sides[2];
    const std::string dirs[2] = {MakeTempDir("host"), MakeTempDir("join")};
    Transport* joinEnd = link.Joiner.get();
    // The host's script runs long; after 100 waits the cable is pulled on the joiner's side.
    std::thread joiner([&] {
        PlaySide(sides[1], *joinEnd, false, "1000000 close\n", dirs[1], 0);
    });
    std::thread cutter([&] {
        while (sides[1].W->Host.WaitCount < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CutLink(*joinEnd);
    });
    PlaySide(sides[0], *link.Host, true, "1000000 close\n", dirs[0], 2);
    cutter.join();
    joiner.join();
    for (const Side& s : sides) {
        EXPECT_EQ(s.Op.Link.Ended, SessionEnd::Lost);
        EXPECT_NE(s.Op.Link.EndMessage.find("5 s"), std::string::npos) << s.Op.Link.EndMessage;
        EXPECT_LT(s.W->Host.WaitCount, 1000u);
    }
}

// Datagrams that reach the joiner as if from the host, sent as soon as the joiner has joined.
// The link's delay holds the two games to a few hundred waits a second, so that wait 250 is
// still ahead of both when they arrive.
void PlayWithIntruder(Side (&sides)[2], const std::string (&dirs)[2], const std::function<void(Transport&, uint32_t)>& intrude) {
    LinkEnds link = MakeLink({5, 0, 0, 0, 0, 1});
    std::atomic<uint32_t> token{0};
    std::thread joiner([&] { PlaySide(sides[1], *link.Joiner, false, "400 close\n", dirs[1], 0, &token); });
    std::thread intruder([&] {
        while (token == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        intrude(*link.Host, token);
    });
    PlaySide(sides[0], *link.Host, true, "1000 close\n", dirs[0], 2);
    intruder.join();
    joiner.join();
}

Packet InputAt(uint32_t token, uint32_t wait, WireEvent e) {
    Packet p;
    p.Type = PacketType::Inputs;
    p.Token = token;
    p.FirstWait = wait;
    p.AckWait = 1;
    p.Entries = {InputEntry{{e}}};
    return p;
}

TEST(Session, StrangersAndDamagedDatagramsAreCountedAndIgnored) {
    Side sides[2];
    const std::string dirs[2] = {MakeTempDir("host"), MakeTempDir("join")};
    PlayWithIntruder(sides, dirs, [](Transport& t, uint32_t token) {
        const WireEvent z{1, Vk::Z, 0};
        t.Send(Lane::Inputs, EncodePacket(InputAt(12345, 150, z)));      // another session's
        t.Send(Lane::Inputs, {'K', 'R', 4, 1, 2});                        // cut short
        t.Send(Lane::Inputs, EncodePacket(InputAt(token, 150, {1, Vk::Period, 0})));  // the joiner's key
        t.Send(Lane::Inputs, EncodePacket(InputAt(token, 1000000, z)));  // far beyond the window
        Packet bye;  // a desync at a wait no game has reached
        bye.Type = PacketType::Bye;
        bye.Token = token;
        bye.Reason = static_cast<uint8_t>(ByeReason::Desync);
        bye.Stamp = 4000000000u;
        t.Send(Lane::Control, EncodePacket(bye));
    });
    const SessionStats& seen = sides[1].Op.Link.Stats;
    EXPECT_EQ(seen.Foreign, 1u);
    EXPECT_EQ(seen.Malformed, 2u);
    EXPECT_EQ(seen.OutOfWindow, 1u);
    EXPECT_EQ(seen.IgnoredByes, 1u);
    EXPECT_EQ(sides[0].Op.Link.Ended, SessionEnd::PeerLeft) << "the session went on to the end of the joiner's script";
    EXPECT_EQ(sides[1].W->Host.WaitCount, 400u);
}

TEST(Session, AForgedInputIsFoundAsADesyncOnBothSides) {
    Side sides[2];
    const std::string dirs[2] = {MakeTempDir("host"), MakeTempDir("join")};
    // A drawing switch the host never made, for a wait still ahead of both: the joiner takes
    // it, acknowledges more than the host sent, and the hashes part.
    PlayWithIntruder(sides, dirs, [](Transport& t, uint32_t token) {
        t.Send(Lane::Inputs, EncodePacket(InputAt(token, 250, {3, static_cast<uint8_t>(MenuItem::Circle), 0})));
    });
    // Both sides name the wait the forged switch acted in, and their files differ in that switch.
    StateJson dumps[2];
    for (int side = 0; side < 2; ++side) {
        const Session& s = sides[side].Op.Link;
        EXPECT_EQ(s.Ended, SessionEnd::Desync);
        EXPECT_EQ(s.DesyncWait, 250u);
        EXPECT_NE(s.EndMessage.find("after wait 250"), std::string::npos) << s.EndMessage;
        dumps[side] = ReadStateDump(dirs[side] + "/desync-250.json");
        EXPECT_EQ(dumps[side]["Frame"], 250);
        const std::string journal = ReadFile(dirs[side] + "/desync-250.txt");
        if (side == 0) EXPECT_EQ(journal, "") << "the host played no input";
        else EXPECT_EQ(journal, "250 menu circle\n");
    }
    EXPECT_EQ(dumps[0]["DrawSettings"], 7);
    EXPECT_EQ(dumps[1]["DrawSettings"], 5);
    dumps[1]["DrawSettings"] = 7;
    EXPECT_EQ(dumps[0], dumps[1]) << "the files differ where the games do, and nowhere else";
}

}  // namespace
