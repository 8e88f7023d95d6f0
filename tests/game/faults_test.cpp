// Quitting from anywhere, and the errors a player can meet, end or go on cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "game/round_end.h"
#include "scores/high_scores.h"
#include "support/test_support.h"

namespace {

// Binary mode keeps CR LF as stored. A missing file gives an empty string, which HasScoreFileShape
// rejects by its length.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The documented shape: 12 lines of a quote, 18 characters, a quote, CR LF.
bool HasScoreFileShape(const std::string& text) {
    // The length comes first, so that each 22-character view lies within the text.
    if (text.size() != 12 * 22) return false;
    for (int k = 0; k < 12; ++k) {
        std::string_view line(text.data() + k * 22, 22);
        if (line[0] != '"' || line[19] != '"' || line[20] != '\r' || line[21] != '\n') return false;
    }
    return true;
}

// Keeps what start-up read, like the high scores, and chooses Single Game.
void SingleGameSettings(GameState& g) {
    // The settings go into a scratch state and just these seven fields are copied over. A setting
    // added to SetSingleGameSettings has to be copied here as well to reach these tests.
    GameState fresh;
    SetSingleGameSettings(fresh);
    g.GameMode = fresh.GameMode;
    g.StageNumber = fresh.StageNumber;
    g.StageLayout = fresh.StageLayout;
    g.TimeLimit = fresh.TimeLimit;
    g.StockSetting = fresh.StockSetting;
    g.Players[1].ComPattern = fresh.Players[1].ComPattern;
    g.Players[1].ComStrength = fresh.Players[1].ComStrength;
}

// One place to quit from. Prepare adjusts the state after start-up, Script brings the game to the
// wanted moment, and the quit event comes at CloseWait.
struct CloseCase {
    const char* Name;
    Screen Start;
    std::function<void(GameState&)> Prepare;
    std::string Script;  // what leads there
    uint32_t CloseWait;
    const char* Quit;    // the event that ends the game
    // Compared with the Screen value of the dump taken at CloseWait, so a case whose timing has
    // slipped fails instead of quietly testing another screen.
    const char* ScreenAtClose;
};

TEST(Faults, ClosingFromEveryScreenEndsPromptlyWithTheScoresIntact) {
    auto none = [](GameState&) {};
    // The limit of 1 lets the match run out early enough for the round end to be showing at wait
    // 185.
    auto shortMatch = [](GameState& g) {
        SingleGameSettings(g);
        g.TimeLimit = 1;
    };
    const CloseCase cases[] = {
        {"title", Screen::Title, none, "", 10, "close", "Title"},
        {"wipe after a mode is chosen", Screen::Title, none,
         "35 down space\n36 up space\n52 down space\n53 up space\n", 60, "close", "Title"},
        {"setup", Screen::SingleGameSetup, SingleGameSettings, "", 10, "close", "SingleGameSetup"},
        {"setup page wipe", Screen::SingleGameSetup, SingleGameSettings, "20 down space\n", 25, "close", "SingleGameSetup"},
        {"match opening", Screen::Match, SingleGameSettings, "", 50, "close", "Match"},
        {"pause", Screen::Match, SingleGameSettings, "150 down escape\n151 up escape\n", 160, "close", "Paused"},
        {"round end", Screen::Match, shortMatch, "", 185, "close", "RoundEnd"},
        {"menu end in a match", Screen::Match, SingleGameSettings, "", 130, "menu end", "Match"},
    };
    for (const CloseCase& c : cases) {
        HeadlessGame game;
        StartOptions start;
        start.Seed = 5;
        StartUp(game.G(), game.W(), start);
        // Runs after StartUp, so these settings are the last ones written before the game begins.
        c.Prepare(game.G());
        // The loop variable is a reference into the array, so the subtraction gives the case's
        // index and each case its own folder.
        std::string dir = MakeTempDir(std::string("close") + std::to_string(&c - cases));
        std::string at = std::to_string(c.CloseWait);
        // The dump is listed before the quit at the same wait, so it shows the screen being left.
        // The title case becomes "10 state at.json" and then "10 close".
        std::string script = c.Script + at + " state at.json\n" + at + " " + c.Quit + "\n";
        game.W().Host.OutFolder = dir;
        std::string error;
        ASSERT_TRUE(ParseScript(script, game.Events, error)) << c.Name << ": " << error;
        game.W().Host.Playback = &game.Events;
        RunGame(game.G(), game.W(), c.Start);
        EXPECT_EQ(game.G().QuitRequested, 1) << c.Name;
        // Leaves 60 waits for closing: the title case, closed at 10, must be over by wait 70.
        EXPECT_LE(game.W().Host.WaitCount, c.CloseWait + 60) << c.Name << ": the game ended promptly";
        EXPECT_EQ(ReadStateDump(dir + "/at.json").value("Screen", ""), c.ScreenAtClose)
            << c.Name << ": closed where intended";
        std::string text = ReadFile(game.W().Host.Scores.Path);
        EXPECT_TRUE(HasScoreFileShape(text)) << c.Name;
        GameState reread;
        // Read into a separate state, so the file itself is compared with what the game held in
        // memory at the end.
        reread.HighScores = ReadScoresFile(game.W().Host.Scores.Path);
        for (int cat = 0; cat < 4; ++cat)
            for (int r = 0; r < 3; ++r) {
                EXPECT_EQ(reread.HighScores.HighScorePoints[cat][r], game.G().HighScores.HighScorePoints[cat][r]) << c.Name;
                EXPECT_EQ(reread.HighScores.HighScoreStages[cat][r], game.G().HighScores.HighScoreStages[cat][r]) << c.Name;
            }
    }
}

TEST(Faults, ClosingTheEndOfGameScreenKeepsTheNewRecord) {
    HeadlessGame game;
    StartOptions start;
    start.Seed = 5;
    StartUp(game.G(), game.W(), start);
    GameState& g = game.G();
    SingleGameSettings(g);
    // Has to follow SingleGameSettings, which sets GameMode and StageNumber itself.
    g.GameMode = ModeFiveStages;
    g.StageNumber = 3;
    g.Players[1].ComStrength = 1;
    g.TotalScore = 5000;
    g.FramesLeft = 100;
    g.Players[0].Stocks = 0;  // player 1 is out: the game is over
    g.Players[1].Stocks = 2;
    std::string error;
    ASSERT_TRUE(ParseScript("400 close\n", game.Events, error));
    game.W().Host.Playback = &game.Events;
    // The round end is run directly on the state built above, without RunGame, and the scripted
    // close at wait 400 makes it return Quit.
    EXPECT_EQ(RunRoundEnd(g, game.W()), Screen::Quit);
    GameState reread;
    reread.HighScores = ReadScoresFile(game.W().Host.Scores.Path);
    // The points must equal TotalScore as set above, so the 100 frames left add nothing to the
    // record, and the stage must be the 3 from StageNumber.
    EXPECT_EQ(reread.HighScores.HighScorePoints[1][0], 5000);
    EXPECT_EQ(reread.HighScores.HighScoreStages[1][0], 3);
}

// Counts occurrences of part, not lines: two on one line count twice. With "\n" it gives the
// number of line ends.
int CountLines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Faults, NoDisplayGivesOneMessageAndExitCode1) {
    std::string dir = MakeTempDir("nodisplay");
    // Both display variables are removed and SDL is held to its x11 driver, so it cannot fall back
    // to one that needs no display.
    BinaryRun r = RunBinary("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", "--scores " + dir + "/s.hsc");
    EXPECT_EQ(r.Code, 1) << r.Output;
    EXPECT_EQ(CountLines(r.Output, "\n"), 1) << r.Output;
    EXPECT_NE(r.Output.find("cannot open the window"), std::string::npos) << r.Output;
}

TEST(Faults, NoFontGivesOneMessageAndTheGameRuns) {
    std::string dir = MakeTempDir("nofont");
    // The only font folder named here is never created, so fontconfig finds no fonts, and the
    // cache stays inside the test's own folder.
    std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir
                                       << "/none</dir><cachedir>" << dir << "/cache</cachedir></fontconfig>\n";
    std::ofstream(dir + "/a.script") << "30 close\n";
    BinaryRun r = RunBinary("FONTCONFIG_FILE=" + dir + "/fonts.conf",
                      "--headless --script " + dir + "/a.script --scores " + dir + "/s.hsc");
    EXPECT_EQ(r.Code, 0) << r.Output;
    // Counting the program's prefix shows that it printed one message in all; the next check shows
    // that this message is about the font.
    EXPECT_EQ(CountLines(r.Output, "korrivanround:"), 1) << r.Output;
    EXPECT_NE(r.Output.find("font"), std::string::npos) << r.Output;
}

TEST(Faults, UnwritableScoresDirectoryIsToldOnceAndTheGameGoesOn) {
    std::string dir = MakeTempDir("unwritable");
    // A plain file in the directory's place makes the save fail even for root, whom permission
    // bits would not stop.
    std::ofstream(dir + "/not-a-dir") << "a file where the directory should be";
    // Start-up saves, the title saves on entry, and again after Shift from the setup screen.
    std::ofstream(dir + "/a.script") << "35 down down\n36 up down\n45 down down\n46 up down\n"
                                        "60 down space\n61 up space\n150 down shift\n151 up shift\n260 close\n";
    BinaryRun r = RunBinary("", "--headless --script " + dir + "/a.script --scores " + dir + "/not-a-dir/hiscr.hsc");
    EXPECT_EQ(r.Code, 0) << r.Output;
    // The script leads to several saves, each of which fails, yet the message may appear just
    // once.
    EXPECT_EQ(CountLines(r.Output, "could not save the high scores"), 1) << r.Output;
    // The file in the way must be left as it was, neither replaced by a directory nor overwritten
    // with scores.
    EXPECT_EQ(ReadFile(dir + "/not-a-dir"), "a file where the directory should be");
}

}  // namespace
