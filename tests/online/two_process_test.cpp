// Two copies of the game as two processes on 127.0.0.1, joined through a relay that delays
// and drops datagrams: they play the same session and record the same game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace {


// The start order matters: the host reports its port, the relay is pointed at that port and
// reports its own, and the joiner connects to the relay. Host and relay run in the background, the
// joiner in the foreground.
TEST(TwoProcesses, ASessionThroughASlowLossyRelayPlaysOneGame) {
    const std::string dir = MakeTempDir("session");
    const uint32_t waits = 2000;
    WriteSessionScript(dir + "/host.txt", true, waits, 21);
    WriteSessionScript(dir + "/join.txt", false, waits, 21);
    const std::string game = KORRIVAN_BINARY;
    const std::string host = "'" + game + "' --headless --out " + dir + " --host 0 --input-delay 8 --script " + dir + "/host.txt --record " +
                             dir + "/host.rec --scores " + dir + "/host.hsc >" + dir + "/host.out 2>" + dir + "/host.err &";
    // With the trailing & the shell returns at once, so a 0 here does not yet show that the host
    // came up; the wait for its port does.
    ASSERT_EQ(std::system(host.c_str()), 0);
    const unsigned hostPort = AwaitNumberIn(dir + "/host.err", "UDP port", 10);
    ASSERT_NE(hostPort, 0u) << ReadTextFile(dir + "/host.err");
    const std::string relay = "'" + std::string(KORRIVAN_RELAY) + "' --to " + std::to_string(hostPort) +
                              " --delay 8 --jitter 6 --loss 0.05 --seed 3 --idle 2 >" + dir + "/relay.out &";
    ASSERT_EQ(std::system(relay.c_str()), 0);
    const unsigned relayPort = AwaitNumberIn(dir + "/relay.out", "relay port", 10);
    ASSERT_NE(relayPort, 0u);
    const std::string join = "'" + game + "' --headless --out " + dir + " --join 127.0.0.1:" + std::to_string(relayPort) + " --script " + dir +
                             "/join.txt --record " + dir + "/join.rec --scores " + dir + "/join.hsc >" + dir +
                             "/join.out 2>" + dir + "/join.err";
    EXPECT_EQ(std::system(join.c_str()), 0) << ReadTextFile(dir + "/join.err");
    // The joiner's exit does not mean the host is done, so its closing line is awaited before its
    // files are read.
    ASSERT_NE(AwaitNumberIn(dir + "/host.out", "session waits", 20), 0u) << ReadTextFile(dir + "/host.err");
    // Snapshots 100 to 1900 are compared in order, so the first failure lies within 100 waits of
    // where the games parted.
    for (uint32_t wait = 100; wait < waits; wait += 100) {
        const std::string h = ReadTextFile(dir + "/host-" + std::to_string(wait) + ".json");
        // A missing file reads as empty text, and two missing snapshots would otherwise count as
        // equal.
        ASSERT_FALSE(h.empty()) << "wait " << wait;
        ASSERT_EQ(h, ReadTextFile(dir + "/join-" + std::to_string(wait) + ".json")) << "wait " << wait;
    }
    EXPECT_EQ(ReadTextFile(dir + "/host.rec"), ReadTextFile(dir + "/join.rec"));
    EXPECT_NE(ReadTextFile(dir + "/join.err").find("the other player left"), std::string::npos);
    EXPECT_EQ(ReadTextFile(dir + "/host.hsc"), "") << "an online game writes no score file";
}

}  // namespace
