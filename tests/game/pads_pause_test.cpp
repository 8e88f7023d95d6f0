/*
 * Drives the keyboard state through simulated pads and plays scripted matches to check pad buttons
 * and pausing. The pad tests change a Keyboard and read it back with QueryKeyState, where the
 * reading itself matters: a query uses up a finished tap. The match tests hand a parsed Script and
 * an output folder to the headless host before RunMatch, which plays the events at their wait
 * numbers and leaves JSON dumps to compare. Waits go on counting while a match is paused, so the
 * script numbers are waits and not match frames.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/match.h"
#include "game/match_loop.h"
#include "game/pacing.h"
#include "game/state_dump.h"
#include "game/flow_helpers.h"
#include "support/test_support.h"

namespace {

TEST(PadKeys, ButtonsCountAsTheirKeys) {
    struct Case {
        const char* Name;
        // Set, each pad answers as its own player's keys; clear, both pads share the menu keys.
        // Left on the second pad is therefore Vk::Period in a match and Vk::Left in a menu.
        bool MatchControls;
        // Counted from 0, while the case names and the script lines count pads from 1.
        uint8_t Pad;
        PadButton Button;
        uint8_t Key;       // answers pressed
        uint8_t OtherKey;  // stays silent
    } cases[] = {
        {"pad 1 left steers player 1", true, 0, PadButton::Left, Vk::Z, Vk::Left},
        {"pad 1 stick right", true, 0, PadButton::StickRight, Vk::C, Vk::Oem102},
        {"pad 1 south jumps", true, 0, PadButton::South, Vk::X, Vk::Space},
        {"pad 2 left steers player 2", true, 1, PadButton::Left, Vk::Period, Vk::Z},
        {"pad 2 right", true, 1, PadButton::Right, Vk::Oem102, Vk::C},
        {"pad 2 south", true, 1, PadButton::South, Vk::Slash, Vk::X},
        {"start pauses", true, 1, PadButton::Start, Vk::Escape, Vk::Enter},
        {"menu d-pad is the arrows", false, 0, PadButton::Up, Vk::Up, Vk::Z},
        {"menu left from either pad", false, 1, PadButton::Left, Vk::Left, Vk::Period},
        {"menu south is Space", false, 1, PadButton::South, Vk::Space, Vk::Slash},
        {"menu east is Shift", false, 0, PadButton::East, Vk::Shift, Vk::Space},
        {"menu back is Enter", false, 0, PadButton::Back, Vk::Enter, Vk::Escape},
        {"menu shoulders step like Z", false, 0, PadButton::LeftShoulder, Vk::Z, Vk::C},
        {"menu shoulders step like C", false, 1, PadButton::RightShoulder, Vk::C, Vk::Z},
    };
    for (const Case& c : cases) {
        Keyboard k;
        k.MatchControls = c.MatchControls;
        ConnectPad(k, c.Pad);
        SetPadButton(k, c.Pad, c.Button, true);
        EXPECT_EQ(QueryKeyState(k, c.OtherKey), 0) << c.Name;
        EXPECT_NE(QueryKeyState(k, c.Key), 0) << c.Name;
        SetPadButton(k, c.Pad, c.Button, false);
        // The query made while the button was down has already reported this press, so the release
        // reads 0 at once. Without that query the press would still be owed one report, as the
        // next test shows.
        EXPECT_EQ(QueryKeyState(k, c.Key), 0) << c.Name << ": released";
    }
}

TEST(PadKeys, TapBetweenPollsAndUnplugWhileHeld) {
    Keyboard k;
    k.MatchControls = true;
    ConnectPad(k, 0);
    // No query comes between press and release, so the press has to be remembered until somebody
    // asks. The first query reports it and uses it up, and the second finds nothing.
    SetPadButton(k, 0, PadButton::South, true);
    SetPadButton(k, 0, PadButton::South, false);
    EXPECT_NE(QueryKeyState(k, Vk::X), 0) << "a tap between polls counts once";
    EXPECT_EQ(QueryKeyState(k, Vk::X), 0);

    SetPadButton(k, 0, PadButton::Left, true);
    EXPECT_NE(QueryKeyState(k, Vk::Z), 0);
    // The button is still down here and no release event will ever come from the pad, so
    // disconnecting has to drop the held state itself.
    DisconnectPad(k, 0);
    EXPECT_EQ(QueryKeyState(k, Vk::Z), 0) << "an unplugged pad leaves no key held";
    ConnectPad(k, 0);
    EXPECT_EQ(QueryKeyState(k, Vk::Z), 0) << "nor after it is plugged in again";
}

TEST(PadKeys, ScriptedPadSteersTheFighter) {
    HeadlessGame game;
    SetSingleGameSettings(game.G());
    std::string dir = MakeTempDir("pad");
    Script s;
    std::string error;
    // The button goes down at wait 150 and is still held at the dump of wait 160. The pad is then
    // unplugged without an "up" line, so only the disconnect can end the action before the dump of
    // wait 170.
    ASSERT_TRUE(ParseScript("1 pad 1 connect\n150 pad 1 down right\n"
                            "160 state held.json\n"
                            "161 pad 1 disconnect\n170 state gone.json\n171 close\n",
                            s, error))
        << error;
    game.W().Host.Playback = &s;
    game.W().Host.OutFolder = dir;
    EXPECT_EQ(RunMatch(game.G(), game.W()), Screen::Quit);
    // RunMatch switches the flag on for its own time and has to clear it on the way out, even when
    // a close ends the match.
    EXPECT_FALSE(game.W().Keys.MatchControls) << "the menus read the pads again after the match";
    EXPECT_EQ(ReadStateDump(dir + "/held.json")["Players"][0]["PrevAction"], 2);
    EXPECT_NE(ReadStateDump(dir + "/gone.json")["Players"][0]["PrevAction"], 2) << "unplugging released the button";
}

struct PauseRun {
    std::string Dir;
    // Dumps from waits 210 and 260, both inside the pause, and from wait 400, after the match has
    // been resumed.
    StateJson During1, During2, After;
};

// Plays one match whose pause begins as the given script lines say. They must leave it paused by
// wait 210 and the escape key up, because the press at wait 300 is meant to resume it.
PauseRun PlayWithPause(const std::string& name, const std::string& pauses = "200 down escape\n201 up escape\n") {
    PauseRun r;
    HeadlessGame game;
    SetSingleGameSettings(game.G());
    r.Dir = MakeTempDir(name);
    Script s;
    std::string error;
    // The key c goes down at 140 and stays down, so a fighter is in action when the pause comes.
    // The menu event at 261 follows both paused dumps, which keeps it out of their comparison.
    const bool parsed = ParseScript("140 down c\n" + pauses + "210 state d1.json\n"
                                    "260 state d2.json\n261 menu shadow\n300 down escape\n400 state after.json\n401 close\n",
                s, error);
    // An ASSERT cannot be used in a function that returns a value. The early return leaves the
    // dumps unfilled, and the callers stop on an empty During1.
    EXPECT_TRUE(parsed) << error;
    if (!parsed) return r;
    game.W().Host.Playback = &s;
    game.W().Host.OutFolder = r.Dir;
    RunMatch(game.G(), game.W());
    auto read = [&](const char* f) {
        StateJson j = ReadStateDump(r.Dir + "/" + f);
        // The wait count and the clock move on while paused; nothing else may.
        j.erase("Frame");
        j.erase("LastTick");
        return j;
    };
    r.During1 = read("d1.json");
    r.During2 = read("d2.json");
    r.After = read("after.json");
    return r;
}

TEST(Pause, NoFrameRunsAndTheReplayIsExact) {
    PauseRun a = PlayWithPause("a");
    ASSERT_FALSE(a.During1.empty());
    EXPECT_EQ(a.During1["Screen"], "Paused");
    EXPECT_EQ(a.During1, a.During2) << "nothing moves while paused";
    EXPECT_EQ(a.After["DrawSettings"], 6) << "the menus work while paused";
    EXPECT_EQ(a.After["Screen"], "Match") << "the same key resumes";
    PauseRun b = PlayWithPause("b");
    // Both runs get the same script in separate folders, so a difference could only come from
    // something the script does not control.
    EXPECT_EQ(a.After, b.After) << "a game with pauses replays to the same result";
}

// The window asks for a pause when it goes out of sight: recorded like a key, it pauses a
// running match once, and the pause key resumes it.
TEST(Pause, TheWindowOutOfSightPausesARunningMatchAndReplaysTheSame) {
    // The second request comes five waits after the first, with the match already paused. If
    // requests toggled the pause, it would resume the match and the dump at 210 would not say
    // "Paused".
    const std::string asks = "200 menu pause\n205 menu pause\n";
    PauseRun a = PlayWithPause("hidden-a", asks);
    ASSERT_FALSE(a.During1.empty());
    EXPECT_EQ(a.During1["Screen"], "Paused");
    EXPECT_EQ(a.During1, a.During2) << "a second request while paused changes nothing";
    EXPECT_EQ(a.After["Screen"], "Match") << "the pause key resumes";
    PauseRun b = PlayWithPause("hidden-b", asks);
    EXPECT_EQ(a.After, b.After);
    PauseRun keyed = PlayWithPause("keyed");
    // Both ways pause at wait 200 and resume at 300, so the same number of match frames has run by
    // wait 400.
    EXPECT_EQ(a.After, keyed.After) << "the same game as with the pause key";
}

TEST(Pause, TheWindowOutOfSightOutsideAMatchIsNothing) {
    // On the title, then the golden Single Game start: the match runs unpaused.
    FlowRun run("hidden-title");
    run.Play({{5, "menu pause"}, {1, "down down"}, {29, "up down"}, {30, "down space"}, {31, "up space"},
              {74, "down space"}, {120, "up space"}},
             {10, 260});
    EXPECT_EQ(run.ScreenAt(10), "Title");
    EXPECT_EQ(run.ScreenAt(260), "Match");
}

// Esc before a match (on the title, on the setup screen) is nothing, and a request left from
// an earlier match (asked in its last wait) does not freeze the next one's first frame.
TEST(Pause, NothingBeforeAMatchPausesIt) {
    constexpr uint32_t S0 = SetupFirstFrame;
    FlowRun run("escape-before");
    // Escape is tapped on the title and again on the setup screen, where a window request follows
    // at S0 + 7. The dump one wait later shows the setup screen still in place, and the one at 300
    // shows a match that none of them paused.
    run.Play(Join({{{5, "down escape"}, {6, "up escape"}, {S0 + 5, "down escape"}, {S0 + 6, "up escape"},
                    {S0 + 7, "menu pause"}},
                   ChooseSingleGame(), Hold("space", S0 + 10, S0 + 60)}),
             {10, S0 + 8, 300});
    EXPECT_EQ(run.ScreenAt(10), "Title");
    EXPECT_EQ(run.ScreenAt(S0 + 8), "SingleGameSetup");
    EXPECT_EQ(run.ScreenAt(300), "Match");

    for (const bool pad : {false, true}) {
        HeadlessGame game;
        SetSingleGameSettings(game.G());
        const std::string dir = MakeTempDir(pad ? "left-pad" : "left-key");
        Keyboard& k = game.W().Keys;
        // Requests are planted before RunMatch is called: the flag, an Escape tap that nobody has
        // read and, on the second pass, a Start tap as well. The match has to discard them when it
        // begins, or the dump at wait 2 would say "Paused".
        k.PauseRequested = true;
        SetKeyDown(k, Vk::Escape);
        SetKeyUp(k, Vk::Escape);
        if (pad) {
            ConnectPad(k, 0);
            SetPadButton(k, 0, PadButton::Start, true);
            SetPadButton(k, 0, PadButton::Start, false);
        }
        Script s;
        std::string error;
        ASSERT_TRUE(ParseScript("2 state first.json\n3 close\n", s, error)) << error;
        game.W().Host.Playback = &s;
        game.W().Host.OutFolder = dir;
        RunMatch(game.G(), game.W());
        EXPECT_EQ(ReadStateDump(dir + "/first.json")["Screen"], "Match") << (pad ? "pad" : "key");
    }
}

}  // namespace
