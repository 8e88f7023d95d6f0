// The synctest: runs of mashed and computer-driven matches on every layout pass it, and a
// state that does not follow from the frames before it is named by its field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "game/form.h"
#include "state/random.h"
#include "game/synctest.h"
#include "support/test_support.h"

namespace {

struct Driver {
    const char* What;
    uint8_t PlayMode;
    uint8_t ComDrivesBoth;
};

// Runs `frames` match frames with mashed keys and the synctest at `depth`; false at the
// first difference.
bool RunChecked(GameState& g, Form1& w, Synctest& t, uint32_t frames, uint32_t seed) {
    std::mt19937 mash(seed);
    MatchLocals m;
    ClearSynctest(t);
    for (uint32_t f = 0; f < frames; ++f) {
        ++w.Host.WaitCount;
        if (!MatchGoesOn(g)) {
            SetUpMatch(g);
            m = MatchLocals{};
            ClearSynctest(t);
        }
        const FighterKeys keys{static_cast<uint8_t>(mash() % 64)};
        KeepSynctestFrame(t, g, m, w.Keys, keys);
        StepMatchFrame(g, m, keys);
        if (!CheckSynctestFrame(t, g, m, w)) return false;
    }
    return true;
}

TEST(Synctest, MashedAndComputerMatchesOnEveryLayoutRunTheSameAgain) {
    const Driver drivers[] = {{"mashed keys on both", 1, 0}, {"mashed keys against the computer", 0, 0},
                              {"the computer on both", 0, 1}};
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    for (const Driver& d : drivers) {
        for (uint8_t layout = 0; layout < 9; ++layout) {
            SetRunningMatch(*g, layout, d.PlayMode);
            g->ComDrivesBoth = d.ComDrivesBoth;
            g->FramesLeft = 3600;
            g->StartCountdown = 220;  // the opening too
            SeedRandom(*g, 100 + layout);
            Synctest t;
            t.Depth = static_cast<uint8_t>(1 + layout % MaxSynctestDepth);
            ASSERT_TRUE(RunChecked(*g, *w, t, 1200, layout)) << d.What << ", layout " << int(layout) << ": " << t.Message;
            EXPECT_GT(t.Checked, 600u) << d.What << ", layout " << int(layout);
        }
    }
}

TEST(Synctest, AStateThatDoesNotFollowFromItsFramesIsNamedAndWritten) {
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    w->Host.OutFolder = MakeTempDir("synctest");
    SetRunningMatch(*g, 4, 1);
    g->FramesLeft = 3600;
    Synctest t;
    t.Depth = 4;
    ASSERT_TRUE(RunChecked(*g, *w, t, 100, 1));
    // What the next check starts from is not what the game played from.
    t.Frames.front().Before.State.Players[1].X += 7;
    MatchLocals m;
    const FighterKeys keys{0};
    ++w->Host.WaitCount;
    KeepSynctestFrame(t, *g, m, w->Keys, keys);
    StepMatchFrame(*g, m, keys);
    EXPECT_FALSE(CheckSynctestFrame(t, *g, m, *w));
    EXPECT_TRUE(t.Failed);
    EXPECT_NE(t.Message.find("wait 101"), std::string::npos) << t.Message;
    // The fields in the dump's order: X before its trail, which the alphabet would put first.
    EXPECT_NE(t.Message.find("differs in Players[1].X, Players[1].TrailX[0]"), std::string::npos) << t.Message;
    const auto first = ReadStateDump(w->Host.OutFolder + "/synctest-first-101.json");
    const auto again = ReadStateDump(w->Host.OutFolder + "/synctest-again-101.json");
    EXPECT_EQ(first["Frame"], 101);
    EXPECT_NE(first["Players"][1]["X"], again["Players"][1]["X"]);
    EXPECT_EQ(first["Players"][0], again["Players"][0]);
}

// Whole games through the program: the computer's endless matches, and games from the title
// with keys and menus mashed, each with the synctest on.
TEST(Synctest, WholeGamesPassItFromTheCommandLine) {
    const std::string dir = MakeTempDir("games");
    std::mt19937 mash(9);
    const char* keys[] = {"z", "c", "x", "period", "oem102", "slash", "space", "space", "down", "enter", "escape"};
    std::string script;
    for (int wait = 1; wait <= 8000; ++wait) {
        if (mash() % 4 == 0) script += std::to_string(wait) + " down " + keys[mash() % 11] + "\n";
        if (mash() % 3 == 0) script += std::to_string(wait) + " up " + keys[mash() % 11] + "\n";
        if (mash() % 900 == 0) script += std::to_string(wait) + " menu circle\n";
    }
    {
        std::ofstream out(dir + "/mashed.txt");
        out << script;
    }
    const std::string game = std::string("'") + KORRIVAN_BINARY + "' --headless --scores " + dir + "/hiscr.hsc ";
    const std::string runs[] = {game + "--demo --frames 30000 --synctest 8", game + "--script " + dir + "/mashed.txt --synctest 3"};
    for (const std::string& run : runs) {
        const int status = std::system((run + " >" + dir + "/out.txt 2>&1").c_str());
        EXPECT_EQ(status, 0) << run;
        std::ifstream out(dir + "/out.txt");
        std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        const size_t at = text.find("synctest checked ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_GT(std::stoull(text.substr(at + 17)), 2000u) << run;
    }
}

}  // namespace
