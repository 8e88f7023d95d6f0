// The window's dialog follows a session's start through its status, and can give it up;
// session after session, each ends at a fresh title that can start the next, and so does a
// session the command line started in a window.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "hosts/net/enet_transport.h"
#include "hosts/net/online_start.h"
#include "game/score_saving.h"
#include "game/script.h"
#include "online/session.h"
#include "scores/high_scores.h"
#include "support/test_support.h"

namespace {

struct Attempt {
    int Code = -1;
    std::vector<std::string> Phases;  // as each look of the handshake saw them
    OnlineStatus Status;
};

// Starts the session with a dialog that cancels at its `cancelAt`th look.
void Start(OnlineOptions o, const std::string& dir, int cancelAt, Attempt& a) {
    HeadlessPlatform os;
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    InitForm(*w, &os, nullptr);
    w->Host.Scores.Path = dir + "/hiscr.hsc";
    w->Host.OutFolder = dir;
    o.Wanted = true;
    o.Status = &a.Status;
    a.Status.Refresh = [&a, cancelAt] {
        a.Phases.push_back(a.Status.Phase);
        if (static_cast<int>(a.Phases.size()) >= cancelAt) a.Status.Cancel = true;
    };
    a.Code = PlayOnlineGame(*g, *w, o, StartOptions{}, false);
}

TEST(OnlineStart, CancelWhileNobodyAnswersEndsTheAttemptCleanly) {
    const std::string dir = MakeTempDir("online-cancel");
    // A port of this machine that nobody answers on: taken, then let go.
    uint16_t silent = 0;
    {
        std::string error;
        auto held = HostOnEnet(0, silent, error);
        ASSERT_TRUE(held) << error;
    }
    OnlineOptions host;
    host.Host = true;
    OnlineOptions join;
    join.Address = "127.0.0.1";
    join.Port = silent;
    struct Case {
        const char* Name;
        OnlineOptions Options;
        std::string Waiting;  // the phase shown before the cancel, without the port for the host
    } cases[] = {
        {"host", host, "waiting for a player on UDP port "},
        {"join", join, "connecting to 127.0.0.1:" + std::to_string(silent)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Attempt a;
        Start(c.Options, dir, 5, a);
        EXPECT_EQ(a.Code, 0);
        ASSERT_EQ(a.Phases.size(), 5u) << "the handshake gives up at the first look after the cancel";
        EXPECT_EQ(a.Phases.front().rfind(c.Waiting, 0), 0u) << a.Phases.front();
        EXPECT_NE(a.Phases.front(), "waiting for a player on UDP port 0") << "the port taken is shown";
        EXPECT_EQ(a.Status.Phase, "cancelled");
        EXPECT_FALSE(a.Status.Connected);
        EXPECT_EQ(a.Status.Live, nullptr);
    }
}

TEST(OnlineStart, APortInUseIsToldInTheStatus) {
    const std::string dir = MakeTempDir("online-busy");
    std::string error;
    uint16_t taken = 0;
    auto held = HostOnEnet(0, taken, error);
    ASSERT_TRUE(held) << error;
    OnlineOptions host;
    host.Host = true;
    host.Port = taken;
    Attempt a;
    Start(host, dir, 1, a);
    EXPECT_EQ(a.Code, 1);
    EXPECT_TRUE(a.Phases.empty());
    EXPECT_EQ(a.Status.Phase, "cannot open UDP port " + std::to_string(taken) + " (in use, or not allowed)");
    EXPECT_FALSE(a.Status.Connected);
}

// One try of the dialog: what this side plays in the session's game, who answers, and
// what the player should be told once it is over.
struct Try {
    const char* Name;
    std::string OwnScript;     // this side's events by wait in the session's game
    std::string PeerScript;    // a copy of the game that joins and plays this; empty: nobody
    int CancelAtLook = 0;      // the dialog's Cancel at this look of the handshake; 0: never
    bool PortInUse = false;
    bool PeerVanishes = false;  // the joiner's process is killed during the session
    std::string Told;          // a pattern of the dialog's message afterwards; empty: no message
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A player at the window's dialog: starts each try once the game runs offline at a title, as
// a click on the online item does there. A game that runs on after its session without ever
// getting there (the item refusing) gets its window closed after a while: the player gives up.
struct PlayerAtTheDialog : HeadlessPlatform, SessionDialog {
    std::vector<Try> Tries;
    std::string Dir;
    uint16_t Busy = 0;  // a port held in use
    size_t Started = 0;
    bool Asking = true;  // the first try is asked for at once
    bool Holding = true;
    OnlineStatus* Followed = nullptr;
    bool Closed = false;
    int ConnectedPolls = 0, RefusedPolls = 0;
    // Per try: "told: MESSAGE" or "no message", then " / title" for the fresh title after it.
    std::vector<std::string> Seen;
    Script Own;

    std::string Peer(size_t i) const { return Dir + "/peer-" + std::to_string(i); }

    bool TakeOnlineRequest(OnlineOptions& asked) override {
        if (!std::exchange(Asking, false) || Closed || Started == Tries.size()) return false;
        const Try& t = Tries[Started++];
        asked = OnlineOptions{};
        asked.Wanted = asked.Host = true;
        asked.Port = t.PortInUse ? Busy : 0;
        Seen.emplace_back();
        ConnectedPolls = RefusedPolls = 0;
        return true;
    }
    void FollowOnlineSession(OnlineStatus* status, bool failed) override {
        if (!status) {
            Seen.back() = failed ? "told: " + Followed->Phase : "no message";
            Followed = nullptr;
            return;
        }
        Followed = status;
        const size_t index = Started - 1;
        status->Refresh = [this, status, index, looks = 0, joined = false]() mutable {
            const Try& t = Tries[index];
            if (t.CancelAtLook && ++looks >= t.CancelAtLook) status->Cancel = true;
            static const std::regex port("UDP port ([0-9]+)");
            std::smatch m;
            if (joined || t.PeerScript.empty() || !std::regex_search(status->Phase, m, port)) return;
            joined = true;
            const std::string peer = Peer(index);
            std::ofstream(peer + ".txt") << t.PeerScript;
            const std::string command = "'" + std::string(KORRIVAN_BINARY) + "' --headless --out " + Dir +
                                        " --join 127.0.0.1:" + m[1].str() + " --script " + peer + ".txt --scores " + peer +
                                        ".hsc >" + peer + ".out 2>" + peer + ".err & echo $! >" + peer + ".pid";
            EXPECT_EQ(std::system(command.c_str()), 0);
        };
    }
    void HoldGameWithMenus(bool hold) override { Holding = hold; }
    bool CloseRequested() const override { return Closed; }

    void PollEvents(std::vector<InputEvent>& out) override {
        const Session* live = Followed ? Followed->Live : nullptr;
        if (live && live->Ended == SessionEnd::None && Tries[Started - 1].PeerVanishes && ++ConnectedPolls == 100) {
            const std::string kill = "kill -9 $(cat " + Peer(Started - 1) + ".pid)";
            EXPECT_EQ(std::system(kill.c_str()), 0);
        }
        if (Holding && !Followed && !Asking && !Closed) {
            Seen.back() += " / title";
            (Started == Tries.size() ? Closed : Asking) = true;
        } else if (!(live && live->Ended != SessionEnd::None && ++RefusedPolls == 2000)) {
            return;
        } else {
            Closed = true;
        }
        InputEvent close;
        close.Type = InputEvent::Kind::Close;
        out.push_back(close);
    }
};

// The dialog's tries one after another in one run, ended every way a session or its start
// ends: each goes back to a fresh title, says what went wrong, and the next one starts there.
TEST(OnlineStart, EverySessionEndsAtAFreshTitleFromWhichTheNextStarts) {
    PlayerAtTheDialog player;
    player.Dir = MakeTempDir("online-again");
    std::string error;
    std::unique_ptr<Transport> held = HostOnEnet(0, player.Busy, error);
    ASSERT_TRUE(held) << error;
    // Space twice leaves the title for a game, where the way back to the title acts.
    const std::string toAGame = "40 down space\n41 up space\n60 down space\n61 up space\n";
    player.Tries = {
        {"the other player leaves", "", "150 close\n", 0, false, false, "the other player left; the session is over"},
        {"this side goes back to the title", toAGame + "150 menu gotitle\n", "100000 close\n", 0, false, false, ""},
        {"the port is in use", "", "", 0, true, false, "cannot open UDP port [0-9]+ \\(in use, or not allowed\\)"},
        {"the connection is lost", "", "100000 close\n", 0, false, true, "(lost|nothing heard).*; the session is over"},
        {"the handshake is cancelled", "", "", 3, false, false, ""},
        {"the other player goes back to the title", toAGame, "150 menu gotitle\n400 close\n", 0, false, false,
         "the other player went back to the title; the session is over"},
        {"this side quits", "100 menu end\n", "100000 close\n", 0, false, false, ""},
    };
    std::unique_ptr<GameState> g;
    std::unique_ptr<Form1> w;
    auto setUp = [&] {
        g = std::make_unique<GameState>();
        w = std::make_unique<Form1>();
        InitForm(*w, &player, nullptr);
        w->Host.Scores.Path = player.Dir + "/hiscr.hsc";
        w->Host.OutFolder = player.Dir;
        // The session's game plays this side's events; the fresh title after it, none.
        const Try& t = player.Tries[player.Started - 1];
        if (!player.Seen.back().empty() || t.OwnScript.empty()) return;
        player.Own = Script{};
        ASSERT_TRUE(ParseScript(t.OwnScript, player.Own, error)) << error;
        w->Host.Playback = &player.Own;
    };
    EXPECT_TRUE(PlayDialogSessions(player, g, w, setUp));
    EXPECT_FALSE(player.Closed) << "the player had to close the game to play again";
    ASSERT_EQ(player.Seen.size(), player.Tries.size());
    for (size_t i = 0; i < player.Tries.size(); ++i) {
        const Try& t = player.Tries[i];
        SCOPED_TRACE(t.Name);
        const std::string after = i + 1 == player.Tries.size() ? "" : " / title";  // quitting ends the run
        const std::string told = t.Told.empty() ? "no message" : "told: " + t.Told;
        EXPECT_TRUE(std::regex_match(player.Seen[i], std::regex(told + after))) << player.Seen[i];
        if (t.PeerScript.empty() || t.PeerVanishes) continue;
        const std::string out = player.Peer(i) + ".out";
        for (int look = 0; look < 1000 && ReadText(out).find("session waits") == std::string::npos; ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(ReadText(out).find("session waits"), std::string::npos) << "the joiner's session ended too";
    }
}

// A joiner's window started with --join: once the session is over, the player plays on and
// makes a high score. Whatever game is running then is the one the player has.
struct JoinerAtTheWindow : HeadlessPlatform, SessionDialog {
    std::unique_ptr<GameState>* G = nullptr;
    std::unique_ptr<Form1>* W = nullptr;
    const GameState* SessionGame = nullptr;
    OnlineStatus* Followed = nullptr;
    std::string Told = "nothing";
    int PollsAfter = 0;
    bool Closed = false;
    bool FreshGame = false;
    HighScoreTable PlayedOnWith;

    bool TakeOnlineRequest(OnlineOptions&) override { return false; }
    void FollowOnlineSession(OnlineStatus* status, bool failed) override {
        if (!status) Told = failed ? Followed->Phase : "no message";
        Followed = status;
    }
    void HoldGameWithMenus(bool) override {}
    bool CloseRequested() const override { return Closed; }

    void PollEvents(std::vector<InputEvent>& out) override {
        GameState& g = **G;
        if ((*W)->Host.Online) SessionGame = &g;
        if (!Closed && SessionGame && !(*W)->Host.Online) {
            // A fresh game, or the session's own when it plays on (given a while to get anywhere).
            FreshGame = &g != SessionGame;
            if (!FreshGame && ++PollsAfter < 2000) return;
            PlayedOnWith = g.HighScores;
            RankTotalScore(g.HighScores, 1, 0, 999999);
            SaveScores(g, **W);
            Closed = true;
        }
        if (!Closed) return;
        InputEvent close;
        close.Type = InputEvent::Kind::Close;
        out.push_back(close);
    }
};

// A window's --join session ends, whichever way, at a fresh title with the joiner's own high
// scores: the session's game held the host's table, which a score saved in it wrote over the
// joiner's file.
TEST(OnlineStart, ACommandLineSessionEndsAtAFreshTitleThatKeepsTheJoinersHighScores) {
    const std::string toAGame = "40 down space\n41 up space\n60 down space\n61 up space\n";
    struct Case {
        const char* Name;
        std::string OwnScript;
        std::string HostScript;
        bool HostVanishes;  // killed during the session
        std::string Told;   // a pattern of the dialog's message afterwards
        int Code;
    } cases[] = {
        {"the host leaves", "", "150 close\n", false, "the other player left; the session is over", 0},
        {"the joiner goes back to the title", "150 menu gotitle\n", toAGame + "100000 close\n", false, "no message", 0},
        {"the host's process is killed", "", "100000 close\n", true, "(lost|nothing heard).*; the session is over", 3},
    };
    HighScoreTable own;
    SetDefaultHighScores(own);
    own.HighScorePoints[1][0] = 4321;
    own.HighScorePoints[2][1] = 765;
    own.HighScoreStages[3][0] = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string dir = MakeTempDir("online-command-line");
        const std::string scores = dir + "/join.hsc";
        uint64_t noise = 5;
        std::ofstream(scores, std::ios::binary) << FormatHighScoreText(own, noise);
        std::ofstream(dir + "/host.txt") << c.HostScript;
        const std::string host = "'" + std::string(KORRIVAN_BINARY) + "' --headless --out " + dir + " --host 0 --script " +
                                 dir + "/host.txt --scores " + dir + "/host.hsc >" + dir + "/host.out 2>" + dir +
                                 "/host.err & echo $! >" + dir + "/host.pid";
        ASSERT_EQ(std::system(host.c_str()), 0);
        std::smatch port;
        for (int look = 0; look < 1000; ++look) {
            const std::string err = ReadText(dir + "/host.err");
            if (std::regex_search(err, port, std::regex("UDP port ([0-9]+)"))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(port.empty()) << ReadText(dir + "/host.err");

        JoinerAtTheWindow joiner;
        std::unique_ptr<GameState> g;
        std::unique_ptr<Form1> w;
        joiner.G = &g;
        joiner.W = &w;
        auto setUp = [&] {
            g = std::make_unique<GameState>();
            w = std::make_unique<Form1>();
            InitForm(*w, &joiner, nullptr);
            w->Host.Scores.Path = scores;
            w->Host.OutFolder = dir;
        };
        setUp();
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.OwnScript, script, error)) << error;
        w->Host.Playback = &script;
        OnlineOptions join;
        join.Wanted = true;
        join.Address = "127.0.0.1";
        join.Port = static_cast<uint16_t>(std::stoi(port[1].str()));
        // Killed once the session plays: the joiner hears nothing more from it.
        std::thread killer;
        if (c.HostVanishes) killer = std::thread([&] {
            for (int look = 0; look < 1000 && ReadText(dir + "/host.err").find("connected") == std::string::npos; ++look)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(std::system(("kill -9 $(cat " + dir + "/host.pid)").c_str()), 0);
        });
        bool written = false;
        EXPECT_EQ(PlayWindowSessions(joiner, join, StartOptions{}, g, w, setUp, written), c.Code);
        if (killer.joinable()) killer.join();
        EXPECT_TRUE(written);
        ASSERT_NE(joiner.SessionGame, nullptr) << "the session never played";
        EXPECT_TRUE(std::regex_match(joiner.Told, std::regex(c.Told))) << joiner.Told;
        EXPECT_TRUE(joiner.FreshGame) << "the session's game played on";
        EXPECT_TRUE(joiner.PlayedOnWith == own) << "the game played on with another high-score table";
        HighScoreTable saved = own;
        RankTotalScore(saved, 1, 0, 999999);
        EXPECT_TRUE(ReadScoresFile(scores) == saved) << "the joiner's saved records are lost";
        if (!c.HostVanishes) {
            for (int look = 0; look < 1000 && ReadText(dir + "/host.out").find("session waits") == std::string::npos; ++look)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_NE(ReadText(dir + "/host.out").find("session waits"), std::string::npos) << "the host's session ended too";
        }
    }
}

}  // namespace
