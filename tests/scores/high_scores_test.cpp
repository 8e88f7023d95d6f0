/*
 * Checks the high-score table from the encoding of one record, through loading, merging and
 * saving, up to whole runs of the game. Many tests build a file's bytes from KnownTable, damage
 * them, load them with LoadCapturing and compare the result with a mask that has one character per
 * entry. A HighScoreFile carries the path and the table last seen on disk from a load to the
 * following saves, so tests with several copies keep one per copy. Where saves must race, fail or
 * be killed they run in child processes, which report by exit code or by what they leave in the
 * folder.
 */
#include "scores/high_scores.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "state/game_state.h"
#include "state/random.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A plain copy of the twelve entries, indexed by category and then rank, that can be compared and
// printed whole. It starts zeroed, which ExpectedTable relies on for damaged entries.
struct Table {
    int16_t Stages[4][3] = {};
    int32_t Points[4][3] = {};
    bool operator==(const Table&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it in failure messages. Entries
// come out as stage/points, so KnownTable starts "6/1234 5/999999 999/5".
void PrintTo(const Table& t, std::ostream* os) {
    for (int k = 0; k < 12; ++k) *os << (k ? " " : "") << t.Stages[k / 3][k % 3] << "/" << t.Points[k / 3][k % 3];
}

Table TableOf(const HighScoreTable& h) {
    Table t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            t.Stages[c][r] = h.HighScoreStages[c][r];
            t.Points[c][r] = h.HighScorePoints[c][r];
        }
    return t;
}
Table TableOf(const GameState& g) { return TableOf(g.HighScores); }

// Replaces just the twelve entries. The random state stays where it was, so a second save from the
// same state goes on with other random characters.
void SetTable(GameState& g, const Table& t) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            g.HighScores.HighScoreStages[c][r] = t.Stages[c][r];
            g.HighScores.HighScorePoints[c][r] = t.Points[c][r];
        }
}

// The default scores are written out here instead of being taken from SetDefaultHighScores, so a
// change to the game's defaults shows up as a failure.
const Table DefaultTable = {{{2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {1, 1, 1}},
                            {{135, 84, 33}, {142, 91, 40}, {149, 88, 57}, {316, 228, 82}}};
// Every entry different, the format's extremes included, so that a mixed-up or
// half-decoded entry shows.
const Table KnownTable = {{{6, 5, 999}, {4, 3, 2}, {1, 0, 6}, {17, 9, 123}},
                          {{1234, 999999, 5}, {70001, 4321, 0}, {888, 65536, 31}, {402015, 77, 100000}}};

// One character per entry: 'k' the known entry, '0' zeroed, 'd' the default entry.
Table ExpectedTable(const std::string& mask) {
    // Position k of the mask stands for category k / 3, rank k % 3, which is also the order of the
    // lines in the file. For example "kkk0kkkkkkkk" expects the first entry of category 1 to be
    // zero. The mask needs all twelve characters.
    Table t;
    for (int k = 0; k < 12; ++k) {
        const Table& from = mask[k] == 'k' ? KnownTable : DefaultTable;
        if (mask[k] == '0') continue;
        t.Stages[k / 3][k % 3] = from.Stages[k / 3][k % 3];
        t.Points[k / 3][k % 3] = from.Points[k / 3][k % 3];
    }
    return t;
}

// A fixed seed makes the random part of the encoding repeatable. The scores are not set here; a
// test gives them with SetTable or by loading.
std::unique_ptr<GameState> NewState(uint64_t seed) {
    auto g = std::make_unique<GameState>();
    SeedRandom(*g, seed);
    return g;
}

// Binary mode keeps CR LF, NUL and high bytes exactly as given. An existing file is cut to nothing
// first, so a shorter text leaves no old tail.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that is missing or cannot be opened reads as an empty string. SaveTable depends on that
// for a first save.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Directory order is unspecified, so the names are sorted before they are compared with an
// expected list. Subfolders and links are listed as well, by name only.
std::vector<std::string> DirEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sound file's lines, each with its CR LF.
std::vector<std::string> Split(const std::string& text) {
    // A line is 22 bytes: a quote, 18 record characters, a quote, CR and LF. The text is cut by
    // length and not at line ends, so it has to be well formed; 264 bytes give 12 lines.
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.size(); i += 22) lines.push_back(text.substr(i, 22));
    return lines;
}

// The 12 lines of a file holding KnownTable, each with its CR LF.
std::vector<std::string> KnownLines(uint64_t seed = 7) {
    // The lines come from the game's own formatter, so the tests damage real output. The seed
    // decides which of the possible spellings of each digit are used.
    auto g = NewState(seed);
    SetTable(*g, KnownTable);
    return Split(FormatHighScoreText(g->HighScores, g->RandomState));
}

// A smaller count makes a file that ends early: five lines give 110 bytes. A count beyond the list
// stops at its end.
std::string Join(const std::vector<std::string>& lines, size_t count = 12) {
    std::string s;
    for (size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i];
    return s;
}

// The list is taken by value, so the caller's good lines stay good for the next case. The
// replacement has to bring its own quotes and line end.
std::string WithLine(std::vector<std::string> lines, int k, const std::string& line) {
    lines[k] = line;
    return Join(lines);
}

// Position 0 is the opening quote, 1..18 the record, 19 the closing quote.
std::string WithChar(std::vector<std::string> lines, int k, int pos, char c) {
    // One byte is overwritten and the length stays the same, so no other line moves.
    lines[k][pos] = c;
    return Join(lines);
}

// The two copies of a record hide a digit in different ways: in the first it is the remainder
// after ScoreStep, in the second the quotient by ScoreSpread. What is left over is free to vary,
// so one digit has several codes. Neither function limits its result to 9; a test that passes such
// a character has to expect that.
int FirstDigit(unsigned char c) { return (c - ScoreOffset) % ScoreStep; }
int SecondDigit(unsigned char c) { return (c - ScoreOffset) / ScoreSpread; }

// Loads `path`, returning the table and what was said on stderr.
Table LoadCapturing(const std::string& path, std::string& said) {
    // Each call starts with a fresh table and a fresh HighScoreFile, like a newly started game, so
    // nothing learnt by an earlier load affects it. The message gets one line end, which lets
    // LineCount tell silence from one message.
    HighScoreTable t;
    HighScoreFile f;
    f.Path = path;
    std::string told;
    LoadHighScores(t, f, told);
    said = told.empty() ? "" : "korrivanround: " + told + "\n";  // as the game tells it
    return TableOf(t);
}

// Saves as a copy of the game that has just read the file: nothing to merge.
bool SaveTable(GameState& g, const std::string& path, std::string& error) {
    // OnDisk is filled from the file as it is now, so the save sees no change by another copy and
    // writes the table in g as it stands. Without this step the entries already in the file could
    // be merged in and spoil exact comparisons.
    HighScoreFile f;
    f.Path = path;
    ReadHighScoreText(f.OnDisk, ReadBytes(path));
    return SaveHighScores(g.HighScores, g.RandomState, f, error);
}
bool SaveTable(GameState& g, const std::string& path) {
    std::string error;
    return SaveTable(g, path, error);
}

size_t LineCount(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

TEST(HighScoreFile, FreshDirectoryGetsTheDefaultsAndTheTableSurvivesTheNextRun) {
    std::string path;
    {
        HeadlessGame game;
        path = game.W().Host.Scores.Path;
        ASSERT_FALSE(fs::exists(path));
        // No score was ranked in this short run, yet it has to leave a complete file of 12 * 22 =
        // 264 bytes behind.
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
    ASSERT_TRUE(SaveTable(*other, path));
    // The path can still be changed after the game object is made, because the scores are read
    // during Play and not in the constructor.
    game.W().Host.Scores.Path = path;
    game.Play("1 close\n");
    EXPECT_EQ(TableOf(game.G()), KnownTable);
}

// A record holds nine digits twice: three for the stage and six for the points, so 6 and 1234
// become "006001234". Values outside 0 to 999 and 0 to 999999 are clamped when encoded, and the
// limits of both integer types are tried to show that the clamping itself does not overflow.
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
        g->HighScores.HighScoreStages[2][1] = static_cast<int16_t>(c.Stage);
        g->HighScores.HighScorePoints[2][1] = c.Points;
        std::string record = EncodeScoreRecord(g->HighScores, g->RandomState, 2, 1);
        ASSERT_EQ(record.size(), 18u);
        std::string a, b;
        for (int i = 0; i < 9; ++i) {
            a += static_cast<char>('0' + FirstDigit(record[i]));
            // Characters 0 to 8 are read with the first rule and 9 to 17 with the second. A
            // decoded value of ten would give ':' here and fail the comparison, so a wrong digit
            // cannot pass as a right one.
            b += static_cast<char>('0' + SecondDigit(record[9 + i]));
        }
        EXPECT_EQ(a, c.Digits) << c.Stage << "/" << c.Points << " record " << record;
        EXPECT_EQ(b, c.Digits) << c.Stage << "/" << c.Points << " record " << record;
        // The outputs start at -1, a value no good record gives, so a decoder that left them
        // untouched would be caught.
        int16_t stage = -1;
        int32_t points = -1;
        DecodeScoreRecord(record, stage, points);
        // The expected numbers come from the digit string and not from the input, because clamped
        // input does not come back: 1000 returns as 999. atoi reads base ten, so the leading zeros
        // do no harm.
        EXPECT_EQ(stage, std::atoi(std::string(c.Digits, 3).c_str()));
        EXPECT_EQ(points, std::atoi(c.Digits + 3));
        // A record of the wrong length is damaged, whatever it starts with.
        for (std::string wrong : {record.substr(0, 17), record + "#", std::string()}) {
            // The 5s show that a damaged record is set to zero and not merely skipped. They are
            // set again for each wrong length, since the previous round has cleared them.
            stage = 5;
            points = 5;
            DecodeScoreRecord(wrong, stage, points);
            EXPECT_EQ(stage, 0);
            EXPECT_EQ(points, 0);
        }
    }
}

// The two copies of a digit have to agree. Altering any one of the 18 characters makes them
// differ, and that must cost the one entry and no other.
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
        // A digit 9 is lowered to 8, not raised to 10, so the character still decodes to a valid
        // digit and only the comparison of the two copies can find the edit.
        char edited = static_cast<char>(digit < 9 ? c + delta : c - delta);
        WriteBytes(path, WithChar(lines, k, pos, edited));
        std::string mask(12, 'k'), said;
        mask[k] = '0';
        EXPECT_EQ(LoadCapturing(path, said), ExpectedTable(mask)) << "line " << k << " character " << pos;
        EXPECT_NE(said.find("1 entry of the high scores in \"" + path + "\" was damaged"), std::string::npos) << said;
    }
}

// Both saves use one game state, whose random state moves on between them. Of each 22-byte line
// the quotes and line end are fixed, so at most 216 of the 264 bytes can differ; the test asks for
// more than 132.
TEST(HighScoreFile, TwoSavesOfOneTableDifferButLoadTheSame) {
    std::string dir = MakeTempDir("twice");
    auto g = NewState(11);
    SetTable(*g, KnownTable);
    ASSERT_TRUE(SaveTable(*g, dir + "/one.hsc"));
    ASSERT_TRUE(SaveTable(*g, dir + "/two.hsc"));
    std::string one = ReadBytes(dir + "/one.hsc"), two = ReadBytes(dir + "/two.hsc");
    ASSERT_EQ(one.size(), two.size());
    size_t differing = 0;
    for (size_t i = 0; i < one.size(); ++i) differing += one[i] != two[i];
    EXPECT_GT(differing, one.size() / 2);
    std::string said;
    EXPECT_EQ(LoadCapturing(dir + "/one.hsc", said), KnownTable);
    EXPECT_EQ(LoadCapturing(dir + "/two.hsc", said), KnownTable);
}

// The random choice of codes could reach a bad character only now and then, so 100 saves are
// checked and not one. A quote or control character inside a record would break the line format.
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
        // Odd rounds save out-of-range values and expect the clamped ones back: 1000 as 999, -1 as
        // 0 and 1000000 as 999999. The table is set anew each round, so no round depends on what
        // the last save left in it.
        SetTable(*g, save % 2 ? wild : KnownTable);
        ASSERT_TRUE(SaveTable(*g, path));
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
    // The bytes come from a linear congruential generator, of which the top eight bits are used.
    // Unsigned arithmetic wraps, so the 1000 bytes are the same on every run.
    for (uint32_t x = 12345, i = 0; i < 1000; ++i) blob += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    std::string lfOnly;
    // The first 20 characters of a line are the two quotes and the record between them; CR LF is
    // replaced by LF alone, which has to load without a complaint.
    for (const std::string& l : lines) lfOnly += l.substr(0, 20) + "\n";
    std::string lastUnterminated = Join(lines, 5);
    // Drops the final CR LF, leaving 108 bytes. The fifth entry is still whole and must be kept.
    lastUnterminated.resize(lastUnterminated.size() - 2);

    // Line 11 looks whole where the read limit cuts it, but goes on beyond.
    std::string cutAtLimit = Join(lines, 10);
    // Ten lines take 220 bytes, and the filler with its LF brings the text to MaxScoreFileBytes -
    // 20. The 20 characters added next therefore end exactly at the limit, and a reader that
    // looked no further would take them for a good line.
    cutAtLimit += std::string(MaxScoreFileBytes - 20 - cutAtLimit.size() - 1, '#') + "\n";
    cutAtLimit += lines[11].substr(0, 20) + "and more\r\n";

    using Make = std::function<void(const std::string& path)>;
    // The returned function holds its own copy of the bytes, so a case can be built from a
    // temporary string and run later.
    auto bytes = [](std::string b) -> Make { return [b](const std::string& path) { WriteBytes(path, b); }; };
    // What the load says and does: nothing; a damaged file read, its bytes kept beside it and
    // told; anything else told and left alone for the run.
    enum class Then { Quiet, Damaged, LeftAlone };
    struct Case {
        const char* Name;
        Make Build;
        const char* Expected;  // per entry: k known, 0 zeroed, d default
        Then Outcome;
        // The empty default is found in any message, so a case without a text still passes that
        // check.
        const char* Said = "";  // part of the message
    };
    // The line between the outcomes: a file with some readable entries and no more than the usual
    // twelve lines counts as damaged, and its missing or bad entries become zero, not defaults.
    // Files that are too long, hold no entry or are not regular files leave the defaults in play
    // and must not be written. "short file" shows the first kind: five good lines, seven zeroed
    // entries.
    const Case cases[] = {
        {"no file", [](const std::string&) {}, "dddddddddddd", Then::Quiet},
        {"empty file, as if missing", bytes(""), "dddddddddddd", Then::Quiet},
        {"short file", bytes(Join(lines, 5)), "kkkkk0000000", Then::Damaged, "7 entries of the high scores in"},
        {"short file, last line without CR LF", bytes(lastUnterminated), "kkkkk0000000", Then::Damaged},
        {"short line", bytes(WithLine(lines, 3, lines[3].substr(0, 11) + "\"\r\n")), "kkk0kkkkkkkk", Then::Damaged,
         "1 entry of the high scores in"},
        {"line one character too long", bytes(WithLine(lines, 6, lines[6].substr(0, 19) + "#\"\r\n")),
         "kkkkkk0kkkkk", Then::Damaged},
        {"quote inside a record", bytes(WithChar(lines, 7, 5, '"')), "kkkkkkk0kkkk", Then::Damaged},
        {"no digit in the first copy", bytes(WithChar(lines, 8, 2, '-')), "kkkkkkkk0kkk", Then::Damaged},
        {"no digit in the second copy", bytes(WithChar(lines, 9, 12, '}')), "kkkkkkkkk0kk", Then::Damaged},
        {"both copies decode to ten", bytes(WithChar(Split(WithChar(lines, 1, 1, '-')), 1, 10, '}')), "k0kkkkkkkkkk",
         Then::Damaged},
        {"control byte", bytes(WithChar(lines, 10, 1, '\x01')), "kkkkkkkkkk0k", Then::Damaged},
        {"byte above ASCII", bytes(WithChar(lines, 11, 18, '\xff')), "kkkkkkkkkkk0", Then::Damaged},
        {"NUL byte", bytes(WithChar(lines, 0, 9, '\0')), "0kkkkkkkkkkk", Then::Damaged},
        {"no quotes", bytes(WithLine(lines, 2, lines[2].substr(1, 18) + "\r\n")), "kk0kkkkkkkkk", Then::Damaged},
        {"bare LF line ends", bytes(lfOnly), "kkkkkkkkkkkk", Then::Quiet},
        {"extra lines and trailing bytes", bytes(good + lines[0] + "\"junk\"\r\n" + blob), "dddddddddddd",
         Then::LeftAlone, "is not a high-score file of this game; the file is left as it is"},
        {"a text file", bytes("# Notes\n\nThe scores file is kept by the game.\n"), "dddddddddddd", Then::LeftAlone,
         "is not a high-score file of this game"},
        {"binary blob", bytes(blob), "dddddddddddd", Then::LeftAlone, "is not a high-score file of this game"},
        {"one huge line", bytes(std::string(1 << 20, 'A') + good), "dddddddddddd", Then::LeftAlone,
         "is larger than any high-score file of this game"},
        {"line cut off at the read limit", bytes(cutAtLimit), "dddddddddddd", Then::LeftAlone, "is larger than any"},
        {"huge file after good lines",
         [&](const std::string& path) {
             WriteBytes(path, good);
             // Growing a file this way fills it with zero bytes, 256 MiB in all, without the test
             // having to write them. It shows that the size is limited even when the start of the
             // file is good.
             fs::resize_file(path, uintmax_t{256} << 20);
         },
         "dddddddddddd", Then::LeftAlone, "is larger than any"},
        {"a directory where the file should be", [](const std::string& path) { fs::create_directory(path); },
         "dddddddddddd", Then::LeftAlone, "(a folder, not a file)"},
        {"a named pipe where the file should be", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); },
         "dddddddddddd", Then::LeftAlone, "(a named pipe, not a regular file)"},
        {"a socket where the file should be",
         [](const std::string& path) {
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             // A socket address has room for a short path only. The strict comparison leaves one
             // byte for the final zero, which the empty initialiser has already put there.
             ASSERT_LT(path.size(), sizeof a.sun_path);
             std::copy(path.begin(), path.end(), a.sun_path);
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             // It is bind that creates the socket's entry in the folder. Closing the descriptor
             // does not remove it, so the load still finds it.
             ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         },
         "dddddddddddd", Then::LeftAlone, "(a socket, not a regular file)"},
    };
    for (const Case& c : cases) {
        std::string dir = MakeTempDir("damaged");
        std::string path = dir + "/hiscr.hsc";
        c.Build(path);
        // Bytes are read only from a regular file: opening a named pipe for reading would block
        // until something opened it for writing.
        const bool regular = fs::is_regular_file(path);
        const std::string before = regular ? ReadBytes(path) : "";
        std::string said;
        EXPECT_EQ(LoadCapturing(path, said), ExpectedTable(c.Expected)) << c.Name;
        EXPECT_EQ(LineCount(said), c.Outcome == Then::Quiet ? 0u : 1u) << c.Name << ": " << said;
        EXPECT_NE(said.find(c.Said), std::string::npos) << c.Name << ": " << said;
        if (c.Outcome != Then::Quiet) {
            EXPECT_NE(said.find("\"" + path + "\""), std::string::npos) << c.Name << ": " << said;
        }
        EXPECT_EQ(fs::exists(path + ".damaged"), c.Outcome == Then::Damaged) << c.Name;
        if (c.Outcome == Then::Damaged) {
            EXPECT_EQ(ReadBytes(path + ".damaged"), before) << c.Name << ": the damaged bytes, kept";
            EXPECT_NE(said.find("the file as it was is kept in \"" + path + ".damaged\""), std::string::npos) << said;
        }
        // What a save makes of it: a damaged file written sound, anything else untouched.
        auto g = NewState(3);
        // The state starts with KnownTable and the load has to replace all of it. If an entry were
        // left alone, the known value would be saved and the mask check after the save would fail.
        SetTable(*g, KnownTable);
        HighScoreFile f;
        f.Path = path;
        std::string told;
        LoadHighScores(g->HighScores, f, told);
        std::string error;
        // The same HighScoreFile goes from the load to the save, since the load records in it that
        // a foreign file must be left alone. A fresh one would not carry that decision.
        EXPECT_EQ(SaveHighScores(g->HighScores, g->RandomState, f, error), c.Outcome != Then::LeftAlone) << c.Name;
        if (c.Outcome == Then::LeftAlone) {
            EXPECT_TRUE(!regular || ReadBytes(path) == before) << c.Name;
        } else {
            // After the save, zeroed entries are ordinary records of stage 0 and points 0, so the
            // next load gives the same table and has nothing to report.
            EXPECT_EQ(LoadCapturing(path, said), ExpectedTable(c.Expected)) << c.Name;
            EXPECT_EQ(said, "") << c.Name;
        }
    }
    // A path through a regular file names no file: the defaults as on a first start, said
    // nothing of until a save fails.
    std::string dir = MakeTempDir("notadir");
    // The folder part of the path is a regular file here, so the open fails in another way than
    // for a missing file, yet the result has to be the same.
    WriteBytes(dir + "/file", good);
    std::string said;
    EXPECT_EQ(LoadCapturing(dir + "/file/hiscr.hsc", said), DefaultTable);
    EXPECT_EQ(said, "");
}

// These saves go through SaveTable without a load before them, so the failure comes from writing
// and not from a decision made while loading. The error must name the path, and the folder must
// look as it did.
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
        // The listing is taken after Build, so it includes what the case put there; anything extra
        // afterwards is a left-over of the save.
        std::vector<std::string> before = DirEntries(dir);
        auto g = NewState(2);
        SetTable(*g, KnownTable);
        std::string said;
        bool saved = SaveTable(*g, path, said);
        EXPECT_FALSE(saved) << c.Name;
        EXPECT_NE(said.find("could not save the high scores to \"" + path + "\""), std::string::npos)
            << c.Name << ": " << said;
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
    ASSERT_TRUE(SaveTable(*g, path));
    const std::string old = ReadBytes(path);
    // The new table differs from the one in the file, so a file that had been replaced would show
    // when it is loaded at the end.
    SetTable(*g, DefaultTable);
    // A soft limit of 100 bytes is below the 264 of a whole file. With SIGXFSZ ignored, the write
    // past the limit returns an error and does not kill the child. Exit code 3 means the save
    // reported its failure, 0 that it claimed success; the limit ends with the child and does not
    // touch the other tests.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            if (SaveTable(*g, path, error)) std::exit(0);
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(3);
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
    WriteBytes(real, Join(KnownLines(3)));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative to the link's folder, not to the working directory, so the
    // save has to resolve it from there. Renaming a temporary onto the link itself would replace
    // the link and leave the real file old.
    fs::create_symlink("real.hsc", link);
    auto g = NewState(8);
    SetTable(*g, KnownTable);
    ASSERT_TRUE(SaveTable(*g, link));
    EXPECT_TRUE(fs::is_symlink(link));
    // A newly created file would take its mode from the umask; the owner-only mode must be carried
    // over from the file it replaces.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string said;
    EXPECT_EQ(LoadCapturing(real, said), KnownTable);
    EXPECT_EQ(DirEntries(dir), (std::vector<std::string>{"hiscr.hsc", "real.hsc"}));
}

// Base is what this copy last saw on disk, Mine its table now and OnDisk what the file holds at
// the moment of saving. Entries in Mine that Base lacks are new and are ranked into OnDisk. So
// with 3/500 new and 2/135, 2/100, 1/84 on disk the result is 3/500, 2/135, 2/100. Newness is
// judged against Base, which is why an equal entry on disk counts as a second record.
TEST(HighScoreMerge, EntriesAnotherCopySavedAreRankedWithThisCopysNewOnes) {
    using Entries = std::vector<std::pair<int16_t, int32_t>>;  // category 0 and category 3, 3 each
    struct Case {
        const char* Name;
        Entries Base, Mine, OnDisk, Expected;
    };
    const Case cases[] = {
        {"the other copy ranked in another category",
         {{2, 135}, {1, 84}, {1, 33}, {1, 316}, {1, 228}, {1, 82}},
         {{2, 135}, {1, 84}, {1, 33}, {4, 10}, {1, 316}, {1, 228}},
         {{5, 900}, {2, 135}, {1, 84}, {1, 316}, {1, 228}, {1, 82}},
         {{5, 900}, {2, 135}, {1, 84}, {4, 10}, {1, 316}, {1, 228}}},
        {"both ranked in one category",
         {{2, 135}, {1, 84}, {1, 33}, {1, 316}, {1, 228}, {1, 82}},
         {{3, 500}, {2, 135}, {1, 84}, {1, 316}, {1, 228}, {1, 82}},
         {{2, 135}, {2, 100}, {1, 84}, {1, 316}, {1, 228}, {1, 82}},
         {{3, 500}, {2, 135}, {2, 100}, {1, 316}, {1, 228}, {1, 82}}},
        {"equal results of both copies are two records",
         {{2, 135}, {1, 84}, {1, 33}, {1, 316}, {1, 228}, {1, 82}},
         {{3, 500}, {2, 135}, {1, 84}, {1, 316}, {1, 228}, {1, 82}},
         {{3, 500}, {2, 135}, {1, 84}, {1, 316}, {1, 228}, {1, 82}},
         {{3, 500}, {3, 500}, {2, 135}, {1, 316}, {1, 228}, {1, 82}}},
        {"nothing new here: the file's table wins, zeroed entries too",
         {{2, 135}, {1, 84}, {1, 33}, {1, 316}, {1, 228}, {1, 82}},
         {{2, 135}, {1, 84}, {1, 33}, {1, 316}, {1, 228}, {1, 82}},
         {{0, 0}, {1, 84}, {1, 33}, {1, 316}, {0, 0}, {1, 82}},
         {{0, 0}, {1, 84}, {1, 33}, {1, 316}, {0, 0}, {1, 82}}},
        {"5 Stocks ranks the stage first",
         {{2, 135}, {1, 84}, {1, 33}, {1, 316}, {1, 228}, {1, 82}},
         {{2, 135}, {1, 84}, {1, 33}, {2, 5}, {1, 316}, {1, 228}},
         {{2, 135}, {1, 84}, {1, 33}, {1, 999}, {1, 316}, {1, 228}},
         {{2, 135}, {1, 84}, {1, 33}, {2, 5}, {1, 999}, {1, 316}}},
    };
    auto fill = [](const Entries& e) {
        HighScoreTable t;
        // Categories 1 and 2 hold the defaults in all the tables, so the merge finds nothing new
        // there, and the comparison still notices if it disturbs them.
        SetDefaultHighScores(t);
        for (int i = 0; i < 6; ++i) {
            int c = i < 3 ? 0 : 3;
            t.HighScoreStages[c][i % 3] = e[i].first;
            t.HighScorePoints[c][i % 3] = e[i].second;
        }
        return t;
    };
    for (const Case& c : cases) {
        HighScoreTable mine = fill(c.Mine);
        MergeHighScores(mine, fill(c.Base), fill(c.OnDisk));
        EXPECT_EQ(TableOf(mine), TableOf(fill(c.Expected))) << c.Name;
    }
}

namespace {

// Runs `body` in a child process; returns its exit code (-1 when it was killed).
int InChild(const std::function<int()>& body) {
    // Buffered output is flushed before the fork, or the child would own a copy of it and could
    // print it twice. The child leaves by _exit, which runs no exit handlers and does not return
    // into the test runner. Failures recorded by GoogleTest inside the child would be lost, so the
    // body answers with its return value.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t CountTemporaries(const std::string& dir) {
    size_t n = 0;
    for (const std::string& name : DirEntries(dir)) n += name.size() > 4 && name.ends_with(".tmp");
    return n;
}

}  // namespace

// Two copies of the game save in one folder at once: each keeps ranking its own records, and
// the file ends with the best of both.
TEST(HighScoreFile, TwoCopiesSavingInOneFolderLoseNoRecord) {
    // Each copy has a category of its own, where its three best results must survive, and both
    // compete in category 3. An update lost between one copy's read and the other's write would
    // show in one of them.
    const std::string path = MakeTempDir("two") + "/hiscr.hsc";
    constexpr int Saves = 100;
    auto copy = [&](int who) {
        // who is copied because the parameter is gone by the time the returned function runs; path
        // is taken by reference and outlives both children.
        return [&, who] {
            auto g = NewState(100 + who);
            HighScoreFile f;
            f.Path = path;
            std::string error;
            LoadHighScores(g->HighScores, f, error);
            for (int i = 1; i <= Saves; ++i) {
                // Its own category, and one both copies fight over.
                RankTotalScore(g->HighScores, who, 1, 1000 + i);
                RankTotalScore(g->HighScores, 3, static_cast<int16_t>(2 + i), who);
                // Meeting the other copy must delay a save at most, not make it fail: one failed
                // save ends the child with code 1 and with it the test.
                if (!SaveHighScores(g->HighScores, g->RandomState, f, error)) return 1;
            }
            return 0;
        };
    };
    std::fflush(nullptr);
    // The first child is forked by hand because InChild waits for its child to finish. This one is
    // already running while InChild runs the second, so their saves overlap.
    pid_t a = ::fork();
    if (a == 0) ::_exit(copy(0)());
    const int b = InChild(copy(1));
    int status = 0;
    ::waitpid(a, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(b, 0);
    std::string said;
    Table expected = DefaultTable;
    for (int who = 0; who < 2; ++who)
        for (int r = 0; r < 3; ++r) {
            expected.Stages[who][r] = 1;
            // The points rise to 1000 + 100, so ranks 0 to 2 hold 1100, 1099 and 1098, all above
            // the default scores they push out.
            expected.Points[who][r] = 1000 + Saves - r;
        }
    // In category 3 the stage counts first and reaches 2 + 100 = 102 in both copies. Copy 1 has
    // one point and copy 0 none, so the order is 102/1, 102/0, 101/1.
    const std::pair<int16_t, int32_t> best[3] = {{2 + Saves, 1}, {2 + Saves, 0}, {1 + Saves, 1}};
    for (int r = 0; r < 3; ++r) {
        expected.Stages[3][r] = best[r].first;
        expected.Points[3][r] = best[r].second;
    }
    EXPECT_EQ(LoadCapturing(path, said), expected);
    EXPECT_EQ(said, "");
    EXPECT_EQ(CountTemporaries(fs::path(path).parent_path()), 0u);
}

// Copies killed at any moment of a save leave the old file or the new one, and the next
// start clears the temporaries they left, but none that a running copy is writing.
TEST(HighScoreFile, KilledSavesLeaveAWholeFileAndStartUpClearsTheirTemporaries) {
    const std::string dir = MakeTempDir("killed");
    const std::string path = dir + "/hiscr.hsc";
    auto g = NewState(6);
    SetTable(*g, KnownTable);
    ASSERT_TRUE(SaveTable(*g, path));
    // The delay before the kill runs from 200 to less than 1100 microseconds and jumps about:
    // rounds 0, 1 and 25 wait 200, 237 and 225. That spreads the kills over different stages of a
    // save.
    for (int kill = 0; kill < 60; ++kill) {
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            HighScoreFile f;
            f.Path = path;
            f.OnDisk = g->HighScores;
            std::string error;
            // The loop has no end; the child stops only when the parent kills it, so it cannot run
            // on into the rest of the test.
            for (;;) SaveHighScores(g->HighScores, g->RandomState, f, error);
        }
        ::usleep(static_cast<useconds_t>(200 + kill * 37 % 900));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::string text = ReadBytes(path);
        // The old and the new file are both 264 bytes long, so any other length is a file caught
        // half written.
        ASSERT_EQ(text.size(), 12u * 22u) << "after kill " << kill;
    }
    // What a running copy is writing, a foreign pattern and another file's temporary stay.
    const std::string writing = path + ".abcdefghijkl.tmp";
    WriteBytes(writing, "being written");
    int held = ::open(writing.c_str(), O_RDONLY);
    // An flock belongs to the open file and not to the process, so the load's own open of this
    // name meets the lock although it happens in the same process. That makes held look like
    // another running copy.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each of these misses one condition for removal: the middle part is not twelve characters
    // long, the name belongs to another score file, or the entry is a link. The last one written,
    // "stalestalest", meets them all and is not locked, so it has to go.
    WriteBytes(path + ".12345.tmp", "old pattern");
    WriteBytes(dir + "/other.hsc.abcdefghijkl.tmp", "someone else's");
    fs::create_symlink("hiscr.hsc", path + ".linklinklink.tmp");
    WriteBytes(path + ".stalestalest.tmp", "stale");

    std::string said;
    EXPECT_EQ(LoadCapturing(path, said), KnownTable);
    EXPECT_EQ(said, "");
    ::close(held);
    EXPECT_EQ(DirEntries(dir), (std::vector<std::string>{"hiscr.hsc", "hiscr.hsc.12345.tmp",
                                                         "hiscr.hsc.abcdefghijkl.tmp", "hiscr.hsc.linklinklink.tmp",
                                                         "other.hsc.abcdefghijkl.tmp"}));
}

namespace {

constexpr uid_t PlayerUid = 65534;  // who plays when the tests run as root
constexpr uid_t OtherUid = 4242;    // another user of a shared machine
// The number is the same as PlayerUid, in text; change both together. Clearing the supplementary
// groups keeps root's group rights from reaching the game.
const std::string PlayerRun = "setpriv --reuid=65534 --regid=65534 --clear-groups";

bool AsRoot() { return ::geteuid() == 0; }

// A folder the player owns (root ignores file modes, so as root the game runs as nobody).
std::string PlayerDir(const std::string& name, mode_t mode = 0755) {
    // The mode is set by chmod after the folder is made, because chmod is not reduced by the
    // umask. Without root the folder already belongs to the user who runs the game.
    std::string dir = MakeTempDir(name);
    if (AsRoot()) {
        EXPECT_EQ(::chown(dir.c_str(), PlayerUid, PlayerUid), 0);
    }
    ::chmod(dir.c_str(), mode);
    return dir;
}

void GiveToPlayer(const std::string& path) {
    if (AsRoot()) {
        // lchown changes a link itself and not the file it points to.
        EXPECT_EQ(::lchown(path.c_str(), PlayerUid, PlayerUid), 0);
    }
}

struct FileId {
    dev_t Dev = 0;
    ino_t Ino = 0;
    mode_t Mode = 0;
};

// lstat looks at the entry itself, so a link is reported as a link. For a missing path the
// structure stays zeroed, and a Mode of 0 is no regular file, which the inode check further down
// depends on.
FileId IdOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return {st.st_dev, st.st_ino, st.st_mode};
}

}  // namespace

// Score paths a careless or hostile setup gives the game: it never writes where it should not,
// never loses the table, says so once, and plays on.
TEST(HighScoreFile, HostileScorePathsAreNeverAWayIn) {
    // Build prepares the folder and returns the path, the real program is run on it, and Check
    // looks at what it left. Messages counts what the player was told.
    struct Case {
        const char* Name;
        bool NeedsRoot;  // to be another user, or to make a device node
        // Sets up the folder; returns the --scores path.
        std::function<std::string(const std::string& dir)> Build;
        int Messages;  // lines starting "korrivanround:"
        std::function<void(const std::string& dir, const std::string& path)> Check;
    };
    const std::string known = Join(KnownLines());
    auto unchanged = [](const std::string& file, const std::string& bytes) {
        // Everything is captured by value, since the returned check runs long after the arguments
        // of unchanged are gone.
        return [=](const std::string& dir, const std::string&) { EXPECT_EQ(ReadBytes(dir + "/" + file), bytes); };
    };
    const Case cases[] = {
        {"a text file", false,
         [](const std::string& dir) {
             WriteBytes(dir + "/notes.md", "# Notes\n\n- the high scores go elsewhere\n");
             return dir + "/notes.md";
         },
         1, unchanged("notes.md", "# Notes\n\n- the high scores go elsewhere\n")},
        {"a damaged score file", false,
         [&](const std::string& dir) {
             // 100 bytes are four whole lines of 22 and 12 bytes of the fifth. So four entries
             // survive, eight are zeroed, and the 100 bytes are kept beside the file.
             WriteBytes(dir + "/hiscr.hsc", known.substr(0, 100));
             GiveToPlayer(dir + "/hiscr.hsc");
             return dir + "/hiscr.hsc";
         },
         1,
         [&](const std::string& dir, const std::string& path) {
             unchanged("hiscr.hsc.damaged", known.substr(0, 100))(dir, path);
             std::string said;
             EXPECT_EQ(LoadCapturing(path, said), ExpectedTable("kkkk00000000")) << "written back sound";
             EXPECT_EQ(said, "");
         }},
        {"a pseudo-file of the system", false, [](const std::string&) { return std::string("/proc/self/comm"); }, 1,
         [](const std::string&, const std::string&) {}},
        {"a link someone else planted in a shared folder", true,
         [&](const std::string& dir) {
             ::chmod(dir.c_str(), 01777);
             ::chown(dir.c_str(), 0, 0);
             WriteBytes(dir + "/victim", "precious");
             GiveToPlayer(dir + "/victim");
             // The file behind the link belongs to the player, so its own permissions would not
             // stop a write. What has to stop it is that the link in a shared folder belongs to
             // someone else.
             fs::create_symlink("victim", dir + "/hiscr.hsc");
             EXPECT_EQ(::lchown((dir + "/hiscr.hsc").c_str(), OtherUid, OtherUid), 0);
             return dir + "/hiscr.hsc";
         },
         1,
         [&](const std::string& dir, const std::string& path) {
             unchanged("victim", "precious")(dir, path);
             EXPECT_TRUE(fs::is_symlink(path));
         }},
        {"temporary names someone else made first", true,
         [&](const std::string& dir) {
             ::chmod(dir.c_str(), 01777);
             // The last name has the form of a real temporary, and all three are writable by
             // everyone. In a folder with the sticky bit the player cannot delete them. The save
             // has to get by with a name of its own, without a message and without writing into
             // these.
             for (std::string name : {"hiscr.hsc.1.tmp", "hiscr.hsc.2.tmp", "hiscr.hsc.aaaaaaaaaaaa.tmp"}) {
                 WriteBytes(dir + "/" + name, "planted");
                 ::chmod((dir + "/" + name).c_str(), 0666);
                 EXPECT_EQ(::chown((dir + "/" + name).c_str(), OtherUid, OtherUid), 0);
             }
             return dir + "/hiscr.hsc";
         },
         0,
         [&](const std::string& dir, const std::string& path) {
             for (std::string name : {"hiscr.hsc.1.tmp", "hiscr.hsc.2.tmp", "hiscr.hsc.aaaaaaaaaaaa.tmp"})
                 unchanged(name, "planted")(dir, path);
             struct stat st {};
             ASSERT_EQ(::lstat(path.c_str(), &st), 0);
             // The score file must be a new regular file owned by the player; a planted file
             // renamed into place would still have the other owner.
             EXPECT_TRUE(S_ISREG(st.st_mode));
             EXPECT_EQ(st.st_uid, PlayerUid);
             std::string said;
             EXPECT_EQ(LoadCapturing(path, said), DefaultTable);
         }},
        {"a file the player may not read", false,
         [&](const std::string& dir) {
             WriteBytes(dir + "/hiscr.hsc", known);
             GiveToPlayer(dir + "/hiscr.hsc");
             ::chmod((dir + "/hiscr.hsc").c_str(), 0);
             return dir + "/hiscr.hsc";
         },
         1,
         [&](const std::string& dir, const std::string& path) {
             unchanged("hiscr.hsc", known)(dir, path);
             // The player owns this file and could change its mode, but the game must not do so to
             // get at the contents.
             EXPECT_EQ(IdOf(path).Mode & 07777, 0u);
         }},
        {"a named pipe", false,
         [](const std::string& dir) {
             ::mkfifo((dir + "/hiscr.hsc").c_str(), 0666);
             return dir + "/hiscr.hsc";
         },
         1, [](const std::string&, const std::string& path) { EXPECT_TRUE(S_ISFIFO(IdOf(path).Mode)); }},
        {"a device node", true,
         [](const std::string& dir) {
             EXPECT_EQ(::mknod((dir + "/hiscr.hsc").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // a null device
             return dir + "/hiscr.hsc";
         },
         1, [](const std::string&, const std::string& path) { EXPECT_TRUE(S_ISCHR(IdOf(path).Mode)); }},
        {"a read-only folder holding a file the player may write", false,
         [&](const std::string& dir) {
             WriteBytes(dir + "/hiscr.hsc", known);
             GiveToPlayer(dir + "/hiscr.hsc");
             ::chmod(dir.c_str(), 0555);
             return dir + "/hiscr.hsc";
         },
         0,
         [&](const std::string& dir, const std::string& path) {
             std::string said;
             // Different bytes with the same table show that a save took place, since the encoding
             // picks its characters at random.
             EXPECT_NE(ReadBytes(path), known) << "written afresh";
             EXPECT_EQ(LoadCapturing(path, said), KnownTable);
             EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"hiscr.hsc"});
         }},
    };
    for (const Case& c : cases) {
        if (c.NeedsRoot && !AsRoot()) {
            // A case that cannot be set up counts as a failure, not as a silent skip, so a run
            // without root does not look complete.
            ADD_FAILURE() << c.Name << ": needs root to set up; not run";
            continue;
        }
        const std::string dir = PlayerDir("hostile");
        const std::string path = c.Build(dir);
        // Taken after Build and before the run, to tell later whether the entry is still the same
        // one.
        const FileId before = IdOf(path);
        // The script lies next to the case's folder, not in it, so it does not appear in folder
        // listings and does not depend on the folder's mode.
        WriteBytes(dir + "/../hostile.script", "30 close\n");
        // A game that hung on opening the pipe would be ended after 20 seconds, and the exit code
        // of timeout then fails the check for 0. As root the command is run under the player's
        // identity, since root would pass most permission checks.
        BinaryRun r = RunBinary("timeout 20 " + std::string(AsRoot() ? PlayerRun : ""),
                                "--headless --script " + dir + "/../hostile.script --scores " + path);
        EXPECT_EQ(r.Code, 0) << c.Name << ": " << r.Output;
        size_t messages = 0;
        for (size_t at = r.Output.find("korrivanround:"); at != std::string::npos;
             at = r.Output.find("korrivanround:", at + 1))
            ++messages;
        EXPECT_EQ(messages, static_cast<size_t>(c.Messages)) << c.Name << ": " << r.Output;
        if (c.Messages > 0) {
            EXPECT_NE(r.Output.find(path), std::string::npos) << c.Name << ": " << r.Output;
        }
        // A file told of is left as it is, but for a damaged one, which is written back sound.
        if (S_ISREG(before.Mode) && c.Messages > 0 && !fs::exists(DamagedCopyPath(path))) {
            // Replacing a file by renaming another over it gives the path a new inode, so an equal
            // number shows that no such replacement happened, even if the bytes were the same.
            EXPECT_EQ(IdOf(path).Ino, before.Ino) << c.Name << ": the same file";
        }
        c.Check(dir, path);
        ::chmod(dir.c_str(), 0755);
    }
}
