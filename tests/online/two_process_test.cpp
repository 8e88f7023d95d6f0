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

// A file that is missing or not yet written reads as an empty string, so AwaitNumber can poll for
// it before its process has created it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number after `pattern` in the file, once it shows there (0 after `seconds`).
unsigned AwaitNumber(const std::string& path, const std::string& pattern, int seconds) {
    const std::regex re(pattern + " ([0-9]+)");
    // One hundred tries a second, 10 ms apart: 10 seconds are 1000 reads of the whole file. Zero
    // means no number came, so callers assert on it.
    for (int i = 0; i < seconds * 100; ++i) {
        std::smatch m;
        const std::string text = ReadFile(path);
        if (std::regex_search(text, m, re)) return static_cast<unsigned>(std::stoul(m[1]));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Fixed seeds make each run press the same keys, while the two sides still press different ones.
// The state lines fall on the same waits for both, 100 to 1900 when waits is 2000, and come before
// the cut-off below.
void WriteScript(const std::string& path, bool host, uint32_t waits) {
    std::mt19937 mash(host ? 21 : 22);
    const char* menuKeys[] = {"space", "space", "down", "up", "enter", "shift"};
    std::ofstream s(path);
    for (uint32_t wait = 1; wait < waits; ++wait) {
        if (wait % 100 == 0) s << wait << " state " << (host ? "host" : "join") << "-" << wait << ".json\n";
        // The last keys are pressed at wait 1960 of 2000, which leaves the end of the session free
        // of new input.
        if (wait + 40 > waits) continue;
        if (mash() % 3 == 0) s << wait << " down " << "zcx"[mash() % 3] << "\n";
        if (mash() % 3 == 0) s << wait << " up " << "zcx"[mash() % 3] << "\n";
        // Menu taps start on even waits and end on the odd wait after, so two taps never overlap
        // and the script's lines stay in order of wait.
        if (host && wait % 2 == 0 && mash() % 8 == 0) {
            const char* key = menuKeys[mash() % 6];
            s << wait << " down " << key << "\n" << wait + 1 << " up " << key << "\n";
        }
    }
    // The host closes first, at 2000. The joiner's own close waits until 2500, so it is still
    // running to report that the other player left.
    s << (host ? waits : waits + 500) << " close\n";
}

TEST(TwoProcesses, ASessionThroughASlowLossyRelayPlaysOneGame) {
    const std::string dir = MakeTempDir("session");
    const uint32_t waits = 2000;
    WriteScript(dir + "/host.txt", true, waits);
    WriteScript(dir + "/join.txt", false, waits);
    const std::string game = KORRIVAN_BINARY;
    // The trailing & returns control at once, so the status checked below is the shell's and not
    // the game's. The port is learned from the error output.
    const std::string host = "'" + game + "' --headless --out " + dir + " --host 0 --input-delay 8 --script " + dir + "/host.txt --record " +
                             dir + "/host.rec --scores " + dir + "/host.hsc >" + dir + "/host.out 2>" + dir + "/host.err &";
    ASSERT_EQ(std::system(host.c_str()), 0);
    const unsigned hostPort = AwaitNumber(dir + "/host.err", "UDP port", 10);
    ASSERT_NE(hostPort, 0u) << ReadFile(dir + "/host.err");
    const std::string relay = "'" + std::string(KORRIVAN_RELAY) + "' --to " + std::to_string(hostPort) +
                              " --delay 8 --jitter 6 --loss 0.05 --seed 3 --idle 2 >" + dir + "/relay.out &";
    ASSERT_EQ(std::system(relay.c_str()), 0);
    const unsigned relayPort = AwaitNumber(dir + "/relay.out", "relay port", 10);
    ASSERT_NE(relayPort, 0u);
    // The joiner is given the relay's port, not the host's. It runs in the foreground, so its
    // files are finished when system returns.
    const std::string join = "'" + game + "' --headless --out " + dir + " --join 127.0.0.1:" + std::to_string(relayPort) + " --script " + dir +
                             "/join.txt --record " + dir + "/join.rec --scores " + dir + "/join.hsc >" + dir +
                             "/join.out 2>" + dir + "/join.err";
    EXPECT_EQ(std::system(join.c_str()), 0) << ReadFile(dir + "/join.err");
    // The host still runs in the background; its closing line has to show before its files are
    // compared.
    ASSERT_NE(AwaitNumber(dir + "/host.out", "session waits", 20), 0u) << ReadFile(dir + "/host.err");
    for (uint32_t wait = 100; wait < waits; wait += 100) {
        const std::string h = ReadFile(dir + "/host-" + std::to_string(wait) + ".json");
        // Two missing files would both read as empty and compare equal.
        ASSERT_FALSE(h.empty()) << "wait " << wait;
        ASSERT_EQ(h, ReadFile(dir + "/join-" + std::to_string(wait) + ".json")) << "wait " << wait;
    }
    EXPECT_EQ(ReadFile(dir + "/host.rec"), ReadFile(dir + "/join.rec"));
    EXPECT_NE(ReadFile(dir + "/join.err").find("the other player left"), std::string::npos);
    EXPECT_EQ(ReadFile(dir + "/host.hsc"), "") << "an online game writes no score file";
}

}  // namespace
