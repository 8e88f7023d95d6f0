// Every game kept: the names the game gives its replays, the bounded folder, the whole-file
// writes, and the rules of which runs keep their games.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/kept_replays.h"
#include "flow_helpers.h"

namespace fs = std::filesystem;

namespace {

// Lists every entry, be it a file, link, folder or hidden temporary, so a leftover shows up in the
// counts. Sorted because directory_iterator gives no fixed order.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, size_t bytes) { std::ofstream(path, std::ios::binary) << std::string(bytes, 'x'); }

}  // namespace

TEST(KeptReplays, NamesAreTheGamesOwn) {
    KeptReplayName n;
    ASSERT_TRUE(ParseKeptReplayName("2027-01-02_15-04-05_offline.replay", n));
    EXPECT_EQ(n.When, "2027-01-02 15:04:05");
    EXPECT_EQ(n.Mode, "offline");
    // A name without a number is the first game of its second. That is why "-1" is refused below,
    // as is "-02": each number has a single spelling.
    EXPECT_EQ(n.Number, 1);
    ASSERT_TRUE(ParseKeptReplayName("2027-01-02_15-04-05_online-12.replay", n));
    EXPECT_EQ(n.Mode, "online");
    EXPECT_EQ(n.Number, 12);
    ASSERT_TRUE(ParseKeptReplayName("2027-01-02_15-04-05_watch.replay", n));
    EXPECT_EQ(n.Mode, "watch");
    // Each name breaks one rule: text after or before the pattern, an unknown mode, a number
    // spelled another way, a one-digit second, a space for the underscore, a dash with no number,
    // and names of another kind altogether.
    for (const char* other : {"2027-01-02_15-04-05_offline.replay.bak", "x2027-01-02_15-04-05_offline.replay",
                              "2027-01-02_15-04-05_play.replay", "2027-01-02_15-04-05_offline-1.replay",
                              "2027-01-02_15-04-05_offline-02.replay", "2027-01-02_15-04-5_offline.replay",
                              "2027-01-02 15-04-05_offline.replay", "2027-01-02_15-04-05_offline-.replay",
                              "notes.txt", ".2027-01-02_15-04-05_offline.replay.tmp"})
        EXPECT_FALSE(ParseKeptReplayName(other, n)) << other;
    // What the game writes, it reads back as its own.
    const std::string made = FormatKeptReplayName(1800000000, "online", 3);
    ASSERT_TRUE(ParseKeptReplayName(made, n)) << made;
    EXPECT_EQ(n.Mode, "online");
    EXPECT_EQ(n.Number, 3);
}

TEST(KeptReplays, PruningRemovesTheOldestOfItsOwnOnly) {
    struct Case {
        const char* Name;
        size_t Most;
        uint64_t MostBytes;
        std::vector<std::string> Left;  // of the kept replays, oldest first
    };
    // In order of play, which is not quite byte order: '-' sorts before '.', so a plain sort would
    // put online-2 ahead of the online game that came before it.
    const std::vector<std::string> kept = {
        "2026-12-31_23-59-59_offline.replay", "2027-01-01_10-00-00_online.replay",
        "2027-01-01_10-00-00_online-2.replay", "2027-01-02_09-00-00_offline.replay",
        "2027-01-02_09-30-00_offline.replay"};
    // Each kept file is 1000 bytes. Under 2500 bytes the two newest fit with 2000 and a third
    // would make 3000; under 10 bytes not even one fits, yet the newest is left.
    const Case cases[] = {
        {"within both bounds", 10, 1 << 20, kept},
        {"by count", 2, 1 << 20, {kept[3], kept[4]}},
        {"by bytes", 10, 2500, {kept[3], kept[4]}},
        {"the newest stays, however large", 10, 10, {kept[4]}},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir(std::string("prune-") + std::to_string(c.Most) + "-" + std::to_string(c.MostBytes));
        for (const std::string& name : kept) WriteFile(dir + "/" + name, 1000);
        // Not the game's: left alone, whatever their names say or however old they are.
        WriteFile(dir + "/notes.txt", 5000);
        // This and notes.txt also show that foreign files do not count towards the bytes: their
        // 10000 would break the 2500 bound by themselves and leave only the newest replay.
        WriteFile(dir + "/2020-01-01_00-00-00_offline.replay.bak", 5000);
        WriteFile(dir + "/outside", 10);
        // The link and the folder below have perfectly good replay names, older than all the kept
        // ones. Pruning that went by name alone would take them first.
        fs::create_symlink(dir + "/outside", dir + "/2020-01-01_00-00-00_online.replay");
        fs::create_directory(dir + "/2020-01-01_00-00-01_offline.replay");
        PruneKeptReplays(dir, c.Most, c.MostBytes);
        std::vector<std::string> expected = c.Left;
        for (const char* other : {"notes.txt", "2020-01-01_00-00-00_offline.replay.bak", "outside",
                                  "2020-01-01_00-00-00_online.replay", "2020-01-01_00-00-01_offline.replay"})
            expected.push_back(other);
        // NamesIn returns its names sorted, so the expected list has to be in the same order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesIn(dir), expected) << c.Name;
    }
}

TEST(KeptReplays, AGameIsWrittenWholeAndPlaysBackTheSame) {
    const std::string dir = MakeTempDir("kept");
    KeptReplays k;
    k.Folder = dir;
    k.On = true;
    FlowRun played("played");
    // The recorder returned lives inside k, and the host keeps only a pointer to it, so k has to
    // outlive the play.
    ScriptRecorder* r = BeginKeptReplay(k, nullptr, 1800000000);
    ASSERT_EQ(r, &k.Recorder);
    played.Game.W().Host.Recorder = r;
    // Single Game "Man vs Com" from the title; a few moves in the match, then a close.
    played.Game.Play("seed 9\n14 down down\n29 up down\n30 down space\n31 up space\n" +
                     std::to_string(SetupFirstFrame) + " down space\n" + std::to_string(SetupFirstFrame + 50) +
                     " up space\n1200 down c\n1290 up c\n1500 state end.json\n1500 close\n");
    // Finished before k begins another game, since the next one uses the same recorder.
    ASSERT_TRUE(FinishKeptReplay(k, played.Game.G(), played.Game.W()));
    const std::vector<std::string> names = NamesIn(dir);
    ASSERT_EQ(names.size(), 1u) << "one file and no temporary beside it";
    EXPECT_EQ(names[0], FormatKeptReplayName(1800000000, "offline", 1));

    Script replay;
    std::string damage, error;
    ASSERT_TRUE(LoadRecordingUpToDamage(dir + "/" + names[0], replay, damage, error)) << error;
    // Damage is reported apart from the result, so an empty text is needed as well to know the
    // file was read to its end.
    EXPECT_EQ(damage, "");
    EXPECT_EQ(replay.Players, "Man vs Com");
    EXPECT_EQ(replay.Result, DescribeResult(played.Game.G(), played.Game.W()));
    // Without this, the comparison above would also hold if both sides said that nothing was
    // played.
    EXPECT_NE(replay.Result, "no match played");
    // The length is the wait of the close event, 1500 in the script above.
    EXPECT_EQ(replay.Length, 1500u);
    ASSERT_TRUE(replay.Scores.has_value());
    EXPECT_EQ(*replay.Scores, played.Game.G().HighScores);
    const auto list = ListKeptReplays(dir);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Players, "Man vs Com");
    EXPECT_EQ(list[0].Length, 1500u);

    // Played back, it is the same game; its table comes from the replay, no score file is written.
    FlowRun again("again");
    std::ifstream in(dir + "/" + names[0]);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::string scores = again.Game.W().Host.Scores.Path;
    // The replay is cut just before its close, and a state dump is put in at the same wait, ahead
    // of a new close. Both games are thus dumped at the same point, which makes the two end.json
    // files comparable.
    again.Game.Play(text.substr(0, text.find("1500 close")) + "1500 state end.json\n1500 close\n");
    EXPECT_EQ(ReadStateDump(again.Dir + "/end.json"), ReadStateDump(played.Dir + "/end.json"));
    EXPECT_FALSE(fs::exists(scores));

    // A second game begun in the same second gets a name of its own.
    BeginKeptReplay(k, nullptr, 1800000000);
    // A seed and a close are enough for a recording here; no game is run, and the final state of
    // the one played above serves again.
    RecordSeed(k.Recorder, 1);
    InputEvent close;
    close.Type = InputEvent::Kind::Close;
    RecordEvent(k.Recorder, 3, close);
    ASSERT_TRUE(FinishKeptReplay(k, played.Game.G(), played.Game.W()));
    // Two files mean the first replay was not overwritten by the second.
    EXPECT_EQ(NamesIn(dir).size(), 2u);
    EXPECT_TRUE(fs::exists(dir + "/" + FormatKeptReplayName(1800000000, "offline", 2)));
    // Watched online, a game says so in its name.
    k.Watching = true;
    // Watching is set before the game begins. The start is one second later, so the numbering is
    // back at 1.
    BeginKeptReplay(k, nullptr, 1800000001);
    RecordSeed(k.Recorder, 1, true);
    RecordEvent(k.Recorder, 3, close);
    ASSERT_TRUE(FinishKeptReplay(k, played.Game.G(), played.Game.W()));
    EXPECT_TRUE(fs::exists(dir + "/" + FormatKeptReplayName(1800000001, "watch", 1)));
}

TEST(KeptReplays, AReplayThatCannotBeWrittenIsOneNotice) {
    const std::string dir = MakeTempDir("unwritable");
    // A plain file stands where the folder should be. Unlike missing permissions, this stops the
    // write even when the tests run as root.
    WriteFile(dir + "/not-a-folder", 3);
    KeptReplays k;
    k.Folder = dir + "/not-a-folder";
    k.On = true;
    InputEvent close;
    close.Type = InputEvent::Kind::Close;
    // Both games share k, which is how the second can know that the notice was already given.
    for (int game = 0; game < 2; ++game) {
        BeginKeptReplay(k, nullptr, 1800000000);
        RecordEvent(k.Recorder, 5, close);
        ::testing::internal::CaptureStderr();
        auto g = std::make_unique<GameState>();
        auto w = std::make_unique<Form1>();
        EXPECT_FALSE(FinishKeptReplay(k, *g, *w));
        const std::string told = ::testing::internal::GetCapturedStderr();
        // True for each round in its own way: the first must print something, the second nothing.
        // The notice kept in k is expected after both.
        EXPECT_EQ(told.empty(), game == 1) << told;
        EXPECT_NE(k.Notice.find("cannot keep the replay"), std::string::npos) << k.Notice;
    }
}

// Only a run that asks keeps its games headless; the window keeps them unless switched off.
TEST(KeptReplays, HeadlessRunsKeepNothingUnlessAsked) {
    const std::string dir = MakeTempDir("runs");
    std::ofstream(dir + "/game.script") << "seed 3\n30 down space\n31 up space\n200 close\n";
    // Points the data folder into the temporary one, so the tester's own replays are neither
    // touched nor counted.
    const std::string env = "XDG_DATA_HOME=" + dir + "/data";
    const std::string args = "--headless --script " + dir + "/game.script --scores " + dir + "/s.hsc --out " + dir;
    // The run without the switch comes first, because the later one leaves the replays folder
    // behind.
    ASSERT_EQ(RunBinary(env, args).Code, 0);
    EXPECT_FALSE(fs::exists(dir + "/data/korrivanround/replays"));
    const BinaryRun kept = RunBinary(env, args + " --keep-replay");
    ASSERT_EQ(kept.Code, 0) << kept.Output;
    ASSERT_EQ(NamesIn(dir + "/data/korrivanround/replays").size(), 1u);
}
