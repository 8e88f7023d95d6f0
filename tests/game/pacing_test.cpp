/*
 * Pins down how WaitFrame spaces frames, and what menu clicks, scripted events and key presses do
 * to the game. The clock is HeadlessPlatform's Now, which the tests set and the waits move on, so
 * results do not depend on the machine's speed. Each wait leaves its end time in LastTick, which
 * the next one measures from, and raises WaitCount, whose number decides which script events are
 * due.
 */
#include <gtest/gtest.h>

#include "game/form.h"
#include "state/game_state.h"
#include "game/pacing.h"
#include "game/platform/headless.h"
#include "game/script.h"

namespace {

struct PacingFixture : ::testing::Test {
    HeadlessPlatform Os;
    GameState G;
    Form1 W;
    // The form keeps working with Os after this, so both live in the fixture. No glyphs are given.
    void SetUp() override { InitForm(W, &Os, nullptr); }
};

TEST_F(PacingFixture, FirstWaitReturnsAtOnceThenFramesAreEven) {
    // LastTick starts at 0, so a clock already past 17 needs no wait.
    Os.Now = 1000;
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.LastTick, 1000u);
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.LastTick, 1017u);
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.LastTick, 1034u);
    EXPECT_EQ(W.Host.WaitCount, 3u);
}

TEST_F(PacingFixture, LongFrameIsFollowedAtOnceWithoutCatchingUp) {
    Os.Now = 17;
    G.LastTick = 0;
    WaitFrame(G, W, 17);
    ASSERT_EQ(G.LastTick, 17u);
    Os.Now += 25;  // the frame's own work took 25 ms
    // The frame was due at 34, but the clock already shows 42. Catching up would put the next one
    // at 51; measuring from 42 gives 59.
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.LastTick, 42u) << "the next frame starts at once";
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.LastTick, 59u) << "and the pace is 17 ms again, the lost time not made up";
}

TEST_F(PacingFixture, ClockWrapDoesNotDisturbTheWait) {
    // LastTick + 17 wraps to 9, which is below Now, so comparing those two directly would end the
    // wait at once. Eight ticks reach 0 and nine more reach 9.
    G.LastTick = 0xFFFFFFF8u;
    Os.Now = 0xFFFFFFF8u;
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.LastTick, 9u);  // 0xFFFFFFF8 + 17 wrapped
}

TEST_F(PacingFixture, MenuSwitchesToggleDrawSettings) {
    // Shadow is worth 1, circle 2 and wall 4, and a click flips its own bit: 7, 6, 7, 5, 1, 0, 2.
    // The start value has to agree with the check marks InitForm sets.
    G.DrawSettings = 7;
    struct Step {
        MenuItem Item;
        uint8_t Expected;
    } steps[] = {{MenuItem::Shadow, 6}, {MenuItem::Shadow, 7}, {MenuItem::Circle, 5},
                 {MenuItem::Wall, 1},   {MenuItem::Shadow, 0}, {MenuItem::Circle, 2}};
    for (const Step& s : steps) {
        HandleMenuClick(G, W, s.Item);
        EXPECT_EQ(G.DrawSettings, s.Expected);
        EXPECT_EQ(G.DrawSettings, (W.Host.Menu.ShadowChecked ? 1 : 0) + (W.Host.Menu.CircleChecked ? 2 : 0) +
                                      (W.Host.Menu.WallChecked ? 4 : 0))
            << "DrawSettings always matches the check marks";
    }
}

TEST_F(PacingFixture, BackToTitleItemActsOnlyWhenEnabledAndOnce) {
    G.GameMode = 2;
    W.Host.Menu.GotitleEnabled = false;
    HandleMenuClick(G, W, MenuItem::Gotitle);
    EXPECT_FALSE(W.Host.GotitleRequested);
    EXPECT_EQ(G.GameMode, 2);

    W.Host.Menu.GotitleEnabled = true;
    HandleMenuClick(G, W, MenuItem::Gotitle);
    EXPECT_TRUE(W.Host.GotitleRequested);
    EXPECT_EQ(G.GameMode, 0);

    // Cleared by hand, so that a second request would show.
    W.Host.GotitleRequested = false;
    W.Host.GoingToTitle = true;  // its wipe is playing
    HandleMenuClick(G, W, MenuItem::Gotitle);
    EXPECT_FALSE(W.Host.GotitleRequested);
}

// The way back to the title does not sit out a long pause; quitting does.
TEST(PacingWaits, BackToTitleEndsAPauseAtOnceButQuitLetsItFinish) {
    struct Case {
        const char* Name;
        const char* Event;  // during the 1500 ms pause, wait 2
        uint32_t LastTickAfter;
    } cases[] = {
        {"nothing", "2 menu shadow\n", 2500},
        {"back to the title", "2 menu gotitle\n", 1000},
        {"quit", "2 menu end\n", 2500},
    };
    for (const Case& c : cases) {
        HeadlessPlatform os;
        GameState g;
        Form1 w;
        InitForm(w, &os, nullptr);
        w.Host.Menu.GotitleEnabled = true;
        Script s;
        std::string error;
        ASSERT_TRUE(ParseScript(c.Event, s, error)) << error;
        w.Host.Playback = &s;
        os.Now = 1000;
        // Wait 1 returns at once and leaves LastTick at 1000. The pause is then wait 2, the one
        // the events are tied to, and runs to 1000 + 1500 = 2500 unless cut short.
        WaitFrame(g, w, 17);
        WaitFrame(g, w, 1500);
        EXPECT_EQ(g.LastTick, c.LastTickAfter) << c.Name;
    }
}

TEST_F(PacingFixture, ScriptEventsActDuringTheirOwnWait) {
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("3 down z\n3 up z\n5 menu end\n", s, error)) << error;
    W.Host.Playback = &s;
    // Two waits stop just short of wait 3, where the press and release are due together.
    for (int wait = 1; wait <= 2; ++wait) WaitFrame(G, W, 17);
    EXPECT_EQ(QueryKey(W, Vk::Z), 0);
    WaitFrame(G, W, 17);
    EXPECT_NE(QueryKey(W, Vk::Z), 0) << "a tap between two polls counts once";
    EXPECT_EQ(QueryKey(W, Vk::Z), 0);
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.QuitRequested, 0);
    WaitFrame(G, W, 17);
    EXPECT_EQ(G.QuitRequested, 1);
}

TEST(KeyQuery, DownNowOrPressedSinceLastQuery) {
    Keyboard k;
    EXPECT_EQ(QueryKeyState(k, Vk::Space), 0);
    SetKeyDown(k, Vk::Space);
    EXPECT_NE(QueryKeyState(k, Vk::Space), 0);
    EXPECT_NE(QueryKeyState(k, Vk::Space), 0) << "held: still pressed";
    SetKeyUp(k, Vk::Space);
    // The queries above already reported this press, so its release leaves nothing over. In the
    // tap below nobody asks in between, and the press is still waiting to be reported.
    EXPECT_EQ(QueryKeyState(k, Vk::Space), 0);
    SetKeyDown(k, Vk::Space);
    SetKeyUp(k, Vk::Space);
    EXPECT_NE(QueryKeyState(k, Vk::Space), 0) << "a tap between polls";
    EXPECT_EQ(QueryKeyState(k, Vk::Space), 0) << "counts once";
    EXPECT_EQ(QueryKeyState(k, Vk::Enter), 0) << "keys are independent";
}

}  // namespace
