// The window's dialog follows a session's start through its status, and can give it up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/form.h"
#include "game/game_state.h"
#include "game/platform/headless.h"
#include "game/platform/net/enet_transport.h"
#include "game/platform/net/online_start.h"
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

}  // namespace
