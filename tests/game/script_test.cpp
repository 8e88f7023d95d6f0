/*
 * Feeds short script texts to ParseScript and checks either the Script it fills in or the exact
 * wording of its error. Accepted texts are checked through the seed, the list of events with their
 * waits, and the header fields that a replay adds. Refused texts are checked through the message,
 * which names the line at fault. One test goes through LoadScript instead, to cover a file that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include "game/script.h"

namespace {

// One text mixes a comment line, a comment after an event, a CRLF line end and two events in the
// same wait, so equal waits must be accepted and keep their order.
TEST(ScriptParse, ReadsSeedEventsAndComments) {
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("# a game\nseed 42\n1 down z   # left\n1 up z\n7 menu shadow\r\n9 shot a.png\n9 state b.json\n12 close\n",
                            s, error))
        << error;
    ASSERT_TRUE(s.Seed.has_value());
    EXPECT_EQ(*s.Seed, 42u);
    // The comment line and the seed line make no events, which leaves down, up, menu, shot, state
    // and close. The ASSERT also guards the indexing below.
    ASSERT_EQ(s.Events.size(), 6u);
    EXPECT_EQ(s.Events[0].Wait, 1u);
    EXPECT_EQ(s.Events[0].Event.Type, InputEvent::Kind::KeyDown);
    // 90 is the virtual key code of Z, the same number as the ASCII letter 'Z'.
    EXPECT_EQ(s.Events[0].Event.Key, 90);
    // This event's line ends in \r\n; a \r left on the word would make the item unknown.
    EXPECT_EQ(s.Events[2].Event.Item, MenuItem::Shadow);
    EXPECT_EQ(s.Events[3].Event.Path, "a.png");
    EXPECT_EQ(s.Events[4].Event.Type, InputEvent::Kind::State);
    EXPECT_EQ(s.Events[5].Event.Type, InputEvent::Kind::Close);
}

// FormatScriptEvent writes an event without its wait, so "1 down z" must come back as "down z". A
// key name that parses but is written back differently fails here.
TEST(ScriptParse, EveryKeyNameRoundTrips) {
    for (const char* name : {"z", "c", "x", "period", "oem102", "slash", "space", "shift", "enter", "left", "up",
                             "right", "down", "escape"}) {
        Script s;
        std::string error;
        ASSERT_TRUE(ParseScript(std::string("1 down ") + name, s, error)) << name << ": " << error;
        EXPECT_EQ(FormatScriptEvent(s.Events[0].Event), std::string("down ") + name);
    }
}

TEST(ScriptParse, BadLinesAreNamed) {
    struct Case {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"1 jump z", "line 1: unknown event 'jump'"},
        {"1 down q", "line 1: unknown key 'q'"},
        {"\n\n2 menu quit", "line 3: unknown menu item 'quit'"},
        {"5 down z\n4 up z", "line 2: wait 4 comes after wait 5"},
        {"0 down z", "line 1: expected a wait number from 1, then an event, not '0'"},
        {"abc", "line 1: expected a wait number from 1, then an event, not 'abc'"},
        {"3", "line 1: expected an event after the wait number"},
        {"1 down", "line 1: expected one key after 'down'"},
        {"1 down z x", "line 1: 'down' takes one key, and 'x' is one word too many"},
        {"1 menu shadow circle", "line 1: 'menu' takes one menu item, and 'circle' is one word too many"},
        {"1 close now", "line 1: 'close' takes nothing after it, not 'now'"},
        {"1 shot", "line 1: expected a file name after 'shot'"},
        {"1 state a b.json", "line 1: 'state' takes a file name, and 'b.json' is one word too many (a file name "
                             "here has no spaces)"},
        {"1 pad 3 connect", "line 1: pad number must be 1 or 2, not '3'"},
        {"seed", "line 1: expected one whole number after 'seed'"},
        {"seed x", "line 1: 'seed' needs a whole number from 0 to 18446744073709551615, not 'x'"},
        {"seed 1 2", "line 1: 'seed' takes one whole number, and '2' is one word too many"},
        {"1 close\nseed 3", "line 2: 'seed' must come first, once"},
        {"1 state ../../home/u/.bashrc", "line 1: 'state' needs a file name inside the output folder (no '..', not "
                                         "absolute), not '../../home/u/.bashrc'"},
        {"1 shot /tmp/a.png", "line 1: 'shot' needs a file name inside the output folder (no '..', not absolute), "
                              "not '/tmp/a.png'"},
        {"1 shot pics/../../a.png", "line 1: 'shot' needs a file name inside the output folder (no '..', not "
                                    "absolute), not 'pics/../../a.png'"},
        {"1 shot pics/", "line 1: 'shot' needs a file name inside the output folder (no '..', not absolute), "
                         "not 'pics/'"},
        {"1 state a\x01.json", "line 1: 'state' needs a file name inside the output folder (no '..', not "
                               "absolute), not 'a?.json'"},
        // A kept replay's own lines.
        {"scores 1 2 3", "line 1: expected 'scores' and 24 numbers (stage and points of each entry)"},
        {"scores 1 1000000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
         "line 1: a score entry out of range: '1' '1000000'"},
        {"1 close\nscores 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
         "line 2: 'scores' comes before the events, once"},
        {"players", "line 1: 'players' takes a text, once"},
        {"result a\nresult b", "line 2: 'result' takes a text, once"},
        {"length 0", "line 1: expected 'length N' (the last wait), once"},
        // A bad token is quoted short, however long it is.
        {"1 down zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
         "line 1: unknown key 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...'"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_FALSE(ParseScript(c.Text, s, error)) << c.Text;
        EXPECT_EQ(error, c.Error) << c.Text;
    }
}

// File names show this best, since anything left at the end of the line would become part of the
// path. The last line ends in \r with no newline after it.
TEST(ScriptParse, TrailingWhiteSpaceOfEveryLineIsNotPartOfIt) {
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("5 shot a.png\r\r\n6 state b.json \t\v\f\r\n7 shot c.png\r", s, error)) << error;
    ASSERT_EQ(s.Events.size(), 3u);
    EXPECT_EQ(s.Events[0].Event.Path, "a.png");
    EXPECT_EQ(s.Events[1].Event.Path, "b.json");
    EXPECT_EQ(s.Events[2].Event.Path, "c.png");
}

TEST(ScriptParse, LinesHaveALimit) {
    Script s;
    std::string error;
    // The 7 characters of "2 down " come on top of the limit, so this line is 7 too long. Its key
    // is unknown as well, yet the error must be about the length.
    const std::string longLine = "2 down " + std::string(MaxScriptLineBytes, 'z');
    EXPECT_FALSE(ParseScript("1 down z\n" + longLine + "\n3 up z\n", s, error));
    EXPECT_EQ(error, "line 2: longer than " + std::to_string(MaxScriptLineBytes) + " characters");
    // Up to the limit, comments and all, a line is read.
    const std::string fullLine = "2 down z #" + std::string(MaxScriptLineBytes - 10, '#');
    // "2 down z #" is 10 characters, so the filler brings the line to exactly the limit, which is
    // still allowed.
    EXPECT_TRUE(ParseScript("1 down z\n" + fullLine + "\n", s, error)) << error;
}

TEST(ScriptLoad, MissingFileIsReported) {
    Script s;
    std::string error;
    EXPECT_FALSE(LoadScript("/nonexistent/dir/x.script", s, error));
    // The part in brackets is the system's own text for a missing file or folder, so this check
    // depends on the platform's wording.
    EXPECT_EQ(error, "cannot read script file '/nonexistent/dir/x.script' (No such file or directory)");
}

}  // namespace

TEST(ScriptParse, ReadsAKeptReplaysOwnLines) {
    Script s;
    std::string error;
    // The seed may follow the players, result and length lines; what it must precede is the first
    // event.
    ASSERT_TRUE(ParseScript("# KorrivanRound replay\nplayers Man vs Com\nresult last match: 1P won\nlength 12\nseed 5\n"
                            "scores 3 100 2 90 1 80 0 0 0 0 0 0 0 0 0 0 0 0 5 70 4 60 0 0\n4 down z\n12 close\n",
                            s, error))
        << error;
    // The whole rest of the line is the value, spaces included, unlike the single words that
    // events take.
    EXPECT_EQ(s.Players, "Man vs Com");
    EXPECT_EQ(s.Result, "last match: 1P won");
    EXPECT_EQ(s.Length, 12u);
    ASSERT_TRUE(s.Scores.has_value());
    // The 24 numbers are 12 pairs of stage and points, three pairs to each first index. [0][2] is
    // the third pair, "1 80", and [3][1] is pair 3 * 3 + 1 = 10 counted from 0, "4 60".
    EXPECT_EQ(s.Scores->HighScoreStages[0][0], 3);
    EXPECT_EQ(s.Scores->HighScorePoints[0][2], 80);
    EXPECT_EQ(s.Scores->HighScoreStages[3][1], 4);
    EXPECT_EQ(s.Events.size(), 2u);
}
