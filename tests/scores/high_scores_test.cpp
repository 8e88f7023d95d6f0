#include "scores/high_scores.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/random.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Table {
    int16_t Stages[4][3] = {};
    int32_t Points[4][3] = {};
    bool operator==(const Table&) const = default;
};

void PrintTo(const Table& t, std::ostream* os) {
    for (int k = 0; k < 12; ++k) *os << (k ? " " : "") << t.Stages[k / 3][k % 3] << "/" << t.Points[k / 3][k % 3];
}

Table TableOf(const GameState& g) {
    Table t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            t.Stages[c][r] = g.HighScoreStages[c][r];
            t.Points[c][r] = g.HighScorePoints[c][r];
        }
    return t;
}

void SetTable(GameState& g, const Table& t) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            g.HighScoreStages[c][r] = t.Stages[c][r];
            g.HighScorePoints[c][r] = t.Points[c][r];
        }
}

const Table DefaultTable = {{{2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {1, 1, 1}},
                            {{135, 84, 33}, {142, 91, 40}, {149, 88, 57}, {316, 228, 82}}};
// Every entry different, the format's extremes included, so that a mixed-up or
// half-decoded entry shows.
const Table KnownTable = {{{6, 5, 999}, {4, 3, 2}, {1, 0, 6}, {17, 9, 123}},
                          {{1234, 999999, 5}, {70001, 4321, 0}, {888, 65536, 31}, {402015, 77, 100000}}};

// One character per entry: 'k' the known entry, '0' zeroed, 'd' the default entry.
Table ExpectedTable(const std::string& mask) {
    Table t;
    for (int k = 0; k < 12; ++k) {
        const Table& from = mask[k] == 'k' ? KnownTable : DefaultTable;
        if (mask[k] == '0') continue;
        t.Stages[k / 3][k % 3] = from.Stages[k / 3][k % 3];
        t.Points[k / 3][k % 3] = from.Points[k / 3][k % 3];
    }
    return t;
}

std::unique_ptr<GameState> NewState(uint64_t seed) {
    auto g = std::make_unique<GameState>();
    SeedRandom(*g, seed);
    return g;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> DirEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sound file's lines, each with its CR LF.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.size(); i += 22) lines.push_back(text.substr(i, 22));
    return lines;
}

// The 12 lines of a file holding KnownTable, each with its CR LF.
std::vector<std::string> KnownLines(uint64_t seed = 7) {
    auto g = NewState(seed);
    SetTable(*g, KnownTable);
    return Split(FormatHighScoreText(*g));
}

std::string Join(const std::vector<std::string>& lines, size_t count = 12) {
    std::string s;
    for (size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i];
    return s;
}

std::string WithLine(std::vector<std::string> lines, int k, const std::string& line) {
    lines[k] = line;
    return Join(lines);
}

// Position 0 is the opening quote, 1..18 the record, 19 the closing quote.
std::string WithChar(std::vector<std::string> lines, int k, int pos, char c) {
    lines[k][pos] = c;
    return Join(lines);
}

int FirstDigit(unsigned char c) { return (c - ScoreOffset) % ScoreStep; }
int SecondDigit(unsigned char c) { return (c - ScoreOffset) / ScoreSpread; }

// Loads `path`, returning the table and what was said on stderr.
Table LoadCapturing(const std::string& path, std::string& said) {
    auto g = NewState(1);
    ::testing::internal::CaptureStderr();
    LoadHighScores(*g, path);
    said = ::testing::internal::GetCapturedStderr();
    return TableOf(*g);
}

size_t LineCount(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

TEST(HighScoreFile, FreshDirectoryGetsTheDefaultsAndTheTableSurvivesTheNextRun) {
    std::string path;
    {
        HeadlessGame game;
        path = game.W().Host.ScoresPath;
        ASSERT_FALSE(fs::exists(path));
        game.Play("1 close\n");
        EXPECT_EQ(TableOf(game.G()), DefaultTable);
        std::string text = ReadBytes(path);
        EXPECT_EQ(text.size(), 12u * 22u);
        EXPECT_EQ(LineCount(text), 12u);
    }
    // A table written by another run is what the next start reads.
    HeadlessGame game;  // (makes its own fresh directory, so write the file after it)
    auto other = NewState(99);
    SetTable(*other, KnownTable);
    ASSERT_TRUE(SaveHighScores(*other, path));
    game.W().Host.ScoresPath = path;
    game.Play("1 close\n");
    EXPECT_EQ(TableOf(game.G()), KnownTable);
}

TEST(HighScoreRecord, DigitStringOfBothEncodings) {
    struct Case {
        int Stage;
        int32_t Points;
        const char* Digits;
    };
    const Case cases[] = {
        {6, 1234, "006001234"},
        {0, 0, "000000000"},
        {999, 999999, "999999999"},
        {1000, 1000000, "999999999"},  // beyond the format: clamped
        {-1, -5, "000000000"},
        {std::numeric_limits<int16_t>::max(), std::numeric_limits<int32_t>::max(), "999999999"},
        {std::numeric_limits<int16_t>::min(), std::numeric_limits<int32_t>::min(), "000000000"},
    };
    auto g = NewState(3);
    for (const Case& c : cases) {
        g->HighScoreStages[2][1] = static_cast<int16_t>(c.Stage);
        g->HighScorePoints[2][1] = c.Points;
        std::string record = EncodeScoreRecord(*g, 2, 1);
        ASSERT_EQ(record.size(), 18u);
        std::string a, b;
        for (int i = 0; i < 9; ++i) {
            a += static_cast<char>('0' + FirstDigit(record[i]));
            b += static_cast<char>('0' + SecondDigit(record[9 + i]));
        }
        EXPECT_EQ(a, c.Digits) << c.Stage << "/" << c.Points << " record " << record;
        EXPECT_EQ(b, c.Digits) << c.Stage << "/" << c.Points << " record " << record;
        int16_t stage = -1;
        int32_t points = -1;
        DecodeScoreRecord(record, stage, points);
        EXPECT_EQ(stage, std::atoi(std::string(c.Digits, 3).c_str()));
        EXPECT_EQ(points, std::atoi(c.Digits + 3));
        // A record of the wrong length is damaged, whatever it starts with.
        for (std::string wrong : {record.substr(0, 17), record + "#", std::string()}) {
            stage = 5;
            points = 5;
            DecodeScoreRecord(wrong, stage, points);
            EXPECT_EQ(stage, 0);
            EXPECT_EQ(points, 0);
        }
    }
}

TEST(HighScoreFile, ChangedDigitZeroesJustThatEntry) {
    std::string dir = MakeTempDir("edit");
    std::string path = dir + "/hiscr.hsc";
    const std::vector<std::string> lines = KnownLines();
    for (int pos = 1; pos <= 18; ++pos) {
        int k = (pos * 5) % 12;
        unsigned char c = static_cast<unsigned char>(lines[k][pos]);
        // The smallest edit that changes the digit and still looks like a code.
        int delta = pos <= 9 ? 1 : ScoreSpread;
        int digit = pos <= 9 ? FirstDigit(c) : SecondDigit(c);
        char edited = static_cast<char>(digit < 9 ? c + delta : c - delta);
        WriteBytes(path, WithChar(lines, k, pos, edited));
        std::string mask(12, 'k'), said;
        mask[k] = '0';
        EXPECT_EQ(LoadCapturing(path, said), ExpectedTable(mask)) << "line " << k << " character " << pos;
        EXPECT_EQ(said, "");
    }
}

TEST(HighScoreFile, TwoSavesOfOneTableDifferButLoadTheSame) {
    std::string dir = MakeTempDir("twice");
    auto g = NewState(11);
    SetTable(*g, KnownTable);
    ASSERT_TRUE(SaveHighScores(*g, dir + "/one.hsc"));
    ASSERT_TRUE(SaveHighScores(*g, dir + "/two.hsc"));
    std::string one = ReadBytes(dir + "/one.hsc"), two = ReadBytes(dir + "/two.hsc");
    ASSERT_EQ(one.size(), two.size());
    size_t differing = 0;
    for (size_t i = 0; i < one.size(); ++i) differing += one[i] != two[i];
    EXPECT_GT(differing, one.size() / 2);
    std::string said;
    EXPECT_EQ(LoadCapturing(dir + "/one.hsc", said), KnownTable);
    EXPECT_EQ(LoadCapturing(dir + "/two.hsc", said), KnownTable);
}

TEST(HighScoreFile, WrittenFileAlwaysHasTheDocumentedShape) {
    std::string dir = MakeTempDir("shape");
    std::string path = dir + "/hiscr.hsc";
    Table wild = KnownTable;  // with values the format cannot hold
    wild.Stages[0][0] = 1000;
    wild.Points[0][0] = -1;
    wild.Stages[3][2] = -7;
    wild.Points[3][2] = 1000000;
    Table stored = KnownTable;
    stored.Stages[0][0] = 999;
    stored.Points[0][0] = 0;
    stored.Stages[3][2] = 0;
    stored.Points[3][2] = 999999;
    auto g = NewState(5);
    for (int save = 0; save < 100; ++save) {
        SetTable(*g, save % 2 ? wild : KnownTable);
        ASSERT_TRUE(SaveHighScores(*g, path));
        std::string text = ReadBytes(path);
        ASSERT_EQ(text.size(), 12u * 22u) << text;
        for (int k = 0; k < 12; ++k) {
            std::string line = text.substr(k * 22, 22);
            EXPECT_EQ(line[0], '"') << line;
            EXPECT_EQ(line.substr(19), "\"\r\n") << line;
            for (int i = 1; i <= 18; ++i) {
                unsigned char c = static_cast<unsigned char>(line[i]);
                EXPECT_TRUE(c >= 33 && c <= 126 && c != '"') << "code " << int(c) << " in " << line;
            }
        }
        std::string said;
        EXPECT_EQ(LoadCapturing(path, said), save % 2 ? stored : KnownTable);
    }
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"hiscr.hsc"});  // no temporary left behind
}

TEST(HighScoreFile, DamagedInputsKeepEveryGoodEntry) {
    const std::vector<std::string> lines = KnownLines();
    const std::string good = Join(lines);
    std::string blob;
    for (uint32_t x = 12345, i = 0; i < 1000; ++i) blob += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    std::string lfOnly;
    for (const std::string& l : lines) lfOnly += l.substr(0, 20) + "\n";
    std::string lastUnterminated = Join(lines, 5);
    lastUnterminated.resize(lastUnterminated.size() - 2);

    // Line 11 looks whole where the read limit cuts it, but goes on beyond.
    std::string cutAtLimit = Join(lines, 10);
    cutAtLimit += std::string(MaxScoreFileBytes - 20 - cutAtLimit.size() - 1, '#') + "\n";
    cutAtLimit += lines[11].substr(0, 20) + "and more\r\n";

    using Make = std::function<void(const std::string& path)>;
    auto bytes = [](std::string b) -> Make { return [b](const std::string& path) { WriteBytes(path, b); }; };
    struct Case {
        const char* Name;
        Make Build;
        const char* Expected;  // per entry: k known, 0 zeroed, d default
        bool Reported;
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}, "dddddddddddd", false},
        {"empty file", bytes(""), "000000000000", false},
        {"short file", bytes(Join(lines, 5)), "kkkkk0000000", false},
        {"short file, last line without CR LF", bytes(lastUnterminated), "kkkkk0000000", false},
        {"short line", bytes(WithLine(lines, 3, lines[3].substr(0, 11) + "\"\r\n")), "kkk0kkkkkkkk", false},
        {"line one character too long", bytes(WithLine(lines, 6, lines[6].substr(0, 19) + "#\"\r\n")),
         "kkkkkk0kkkkk", false},
        {"quote inside a record", bytes(WithChar(lines, 7, 5, '"')), "kkkkkkk0kkkk", false},
        {"no digit in the first copy", bytes(WithChar(lines, 8, 2, '-')), "kkkkkkkk0kkk", false},
        {"no digit in the second copy", bytes(WithChar(lines, 9, 12, '}')), "kkkkkkkkk0kk", false},
        {"both copies decode to ten", bytes(WithChar(Split(WithChar(lines, 1, 1, '-')), 1, 10, '}')), "k0kkkkkkkkkk",
         false},
        {"control byte", bytes(WithChar(lines, 10, 1, '\x01')), "kkkkkkkkkk0k", false},
        {"byte above ASCII", bytes(WithChar(lines, 11, 18, '\xff')), "kkkkkkkkkkk0", false},
        {"NUL byte", bytes(WithChar(lines, 0, 9, '\0')), "0kkkkkkkkkkk", false},
        {"no quotes", bytes(WithLine(lines, 2, lines[2].substr(1, 18) + "\r\n")), "kk0kkkkkkkkk", false},
        {"bare LF line ends", bytes(lfOnly), "kkkkkkkkkkkk", false},
        {"extra lines and trailing bytes", bytes(good + lines[0] + "\"junk\"\r\n" + blob), "kkkkkkkkkkkk", false},
        {"binary blob", bytes(blob), "000000000000", false},
        {"one huge line", bytes(std::string(1 << 20, 'A') + good), "000000000000", false},
        {"line cut off at the read limit", bytes(cutAtLimit), "kkkkkkkkkk00", false},
        {"huge file after good lines",
         [&](const std::string& path) {
             WriteBytes(path, good);
             fs::resize_file(path, uintmax_t{256} << 20);
         },
         "kkkkkkkkkkkk", false},
        {"a directory where the file should be", [](const std::string& path) { fs::create_directory(path); },
         "dddddddddddd", true},
        {"a named pipe where the file should be", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); },
         "dddddddddddd", true},
    };
    for (const Case& c : cases) {
        std::string dir = MakeTempDir("damaged");
        std::string path = dir + "/hiscr.hsc";
        c.Build(path);
        std::string said;
        EXPECT_EQ(LoadCapturing(path, said), ExpectedTable(c.Expected)) << c.Name;
        EXPECT_EQ(LineCount(said), c.Reported ? 1u : 0u) << c.Name << ": " << said;
        if (c.Reported) {
            EXPECT_NE(said.find(path), std::string::npos) << c.Name << ": " << said;
        }
    }
    // A path through a regular file cannot be opened either.
    std::string dir = MakeTempDir("notadir");
    WriteBytes(dir + "/file", good);
    std::string said;
    EXPECT_EQ(LoadCapturing(dir + "/file/hiscr.hsc", said), DefaultTable);
    EXPECT_EQ(LineCount(said), 1u) << said;
}

TEST(HighScoreFile, FailedSaveLeavesEverythingAsItWas) {
    struct Case {
        const char* Name;
        std::function<std::string(const std::string& dir)> Build;  // returns the path to save to
        const char* Kept;  // a file beside it that must be untouched, if any
    };
    const Case cases[] = {
        {"the directory is a regular file",
         [](const std::string& dir) {
             WriteBytes(dir + "/notadir", "keep me");
             return dir + "/notadir/hiscr.hsc";
         },
         "notadir"},
        {"the target is a directory",
         [](const std::string& dir) {
             fs::create_directory(dir + "/hiscr.hsc");
             WriteBytes(dir + "/hiscr.hsc/inside", "keep me");
             return dir + "/hiscr.hsc";
         },
         "hiscr.hsc/inside"},
        {"the directory does not exist", [](const std::string& dir) { return dir + "/gone/hiscr.hsc"; }, nullptr},
    };
    for (const Case& c : cases) {
        std::string dir = MakeTempDir("failed");
        std::string path = c.Build(dir);
        std::vector<std::string> before = DirEntries(dir);
        auto g = NewState(2);
        SetTable(*g, KnownTable);
        ::testing::internal::CaptureStderr();
        bool saved = SaveHighScores(*g, path);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(saved) << c.Name;
        EXPECT_EQ(LineCount(said), 1u) << c.Name << ": " << said;
        EXPECT_NE(said.find(path), std::string::npos) << c.Name << ": " << said;
        EXPECT_EQ(DirEntries(dir), before) << c.Name;  // no temporary left behind
        if (c.Kept) {
            EXPECT_EQ(ReadBytes(dir + "/" + c.Kept), "keep me") << c.Name;
        }
        EXPECT_EQ(TableOf(*g), KnownTable) << c.Name;  // the game goes on with its table
    }
}

// The save runs in a child whose file-size limit makes the disk "fill up" after 100 bytes.
TEST(HighScoreFileDeathTest, DiskFullMidSaveKeepsTheOldFile) {
    std::string dir = MakeTempDir("full");
    std::string path = dir + "/hiscr.hsc";
    auto g = NewState(4);
    SetTable(*g, KnownTable);
    ASSERT_TRUE(SaveHighScores(*g, path));
    const std::string old = ReadBytes(path);
    SetTable(*g, DefaultTable);
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::exit(SaveHighScores(*g, path) ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "could not save the high scores");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"hiscr.hsc"});
    std::string said;
    EXPECT_EQ(LoadCapturing(path, said), KnownTable);
}

TEST(HighScoreFile, SaveThroughALinkReplacesTheFileAndKeepsItsMode) {
    std::string dir = MakeTempDir("link");
    std::string real = dir + "/real.hsc", link = dir + "/hiscr.hsc";
    WriteBytes(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.hsc", link);
    auto g = NewState(8);
    SetTable(*g, KnownTable);
    ASSERT_TRUE(SaveHighScores(*g, link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string said;
    EXPECT_EQ(LoadCapturing(real, said), KnownTable);
    EXPECT_EQ(DirEntries(dir), (std::vector<std::string>{"hiscr.hsc", "real.hsc"}));
}
