#include <gtest/gtest.h>

#include "flow_helpers.h"

namespace {

// Setup frame k runs in wait S + k - 1 until a transition plays inside a frame.
constexpr uint32_t S = SetupFirstFrame;
// Space held from the first setup frame turns the page in frame 15; the second page's
// first frame follows the 12-frame wipe.
constexpr uint32_t SecondPageFirstFrame = S + 15 + Wipe10Frames;

TEST(SetupFlow, HeldSpaceTurnsThePageThenStartsTheMatch15FramesLater) {
    FlowRun run("space");
    const uint32_t turn = S + 14;             // setup frame 15
    const uint32_t start = turn + Wipe10Frames + 15;  // the 15th frame of the second page
    run.Play(Join({ChooseSingleGame(), Hold("space", S, start + 5)}),
             {S, turn, start, start + Wipe5Frames, start + Wipe5Frames + 1});
    EXPECT_EQ(run.ScreenAt(S), "SingleGameSetup");
    EXPECT_EQ(run.At(S)["GameMode"], ModeSingleGame);
    EXPECT_EQ(run.ScreenAt(start + Wipe5Frames), "SingleGameSetup") << "the start wipe plays first";
    EXPECT_EQ(run.ScreenAt(start + Wipe5Frames + 1), "Match") << "the match starts 15 frames after the turn";
    EXPECT_EQ(run.At(start + Wipe5Frames + 1)["GameMode"], ModeSingleGame);
    EXPECT_EQ(run.At(start + Wipe5Frames + 1)["StageLayout"], 0) << "the defaults of a Single Game";
    EXPECT_EQ(run.At(start + Wipe5Frames + 1)["TimeLimit"], 120);
    EXPECT_EQ(run.At(start + Wipe5Frames + 1)["StockSetting"], 6);

    // One frame too early: the first frame's repeat counter holds Space off until frame 14,
    // the confirm delay until frame 15, so a Space released in frame 15 never acts.
    FlowRun early("early");
    early.Play(Join({ChooseSingleGame(), Hold("space", S, S + 14)}), {S + 80});
    EXPECT_EQ(early.ScreenAt(S + 80), "SingleGameSetup");
    EXPECT_EQ(early.At(S + 80)["TimeLimit"], 120);

    // Space also waits for the repeat counter: C, held on the second page, acts in its
    // frames 7, 14 and 21 and holds Space off until frame 28, though the confirm delay
    // ran out in frame 15.
    FlowRun held("heldc");
    const uint32_t lastC = SecondPageFirstFrame + 20, spaceActs = SecondPageFirstFrame + 27;
    held.Play(Join({ChooseSingleGame(), Hold("space", S, S + 15), Hold("c", SecondPageFirstFrame, lastC + 1),
                    Hold("space", SecondPageFirstFrame + 14, spaceActs + 1)}),
              {spaceActs, spaceActs + Wipe5Frames, spaceActs + Wipe5Frames + 1});
    EXPECT_EQ(held.At(spaceActs)["TimeLimit"], 150);
    EXPECT_EQ(held.ScreenAt(spaceActs + Wipe5Frames), "SingleGameSetup");
    EXPECT_EQ(held.ScreenAt(spaceActs + Wipe5Frames + 1), "Match");
}

TEST(SetupFlow, SettingsStepAndStopAtTheirLimits) {
    struct Case {
        const char* Name;
        bool SecondPage;
        const char* Key;
        const char* Field;  // a JSON pointer into the dump; fighter 1 is the computer
        long long AfterOne, AtEnd;
    } cases[] = {
        // 20 steps from layout 0, pattern 1, strength 1, time 120, stocks 6
        {"C steps the layout and wraps", false, "c", "/StageLayout", 1, 2},
        {"Z steps the layout back", false, "z", "/StageLayout", 8, 7},
        {"right raises the pattern to 2", false, "right", "/Players/1/ComPattern", 2, 2},
        {"left lowers the pattern to 0", false, "left", "/Players/1/ComPattern", 0, 0},
        {"down raises the strength to 2", false, "down", "/Players/1/ComStrength", 2, 2},
        {"up lowers the strength to 0", false, "up", "/Players/1/ComStrength", 0, 0},
        {"C raises the time to 300", true, "c", "/TimeLimit", 130, 300},
        {"Z lowers the time to 10", true, "z", "/TimeLimit", 110, 10},
        {"right raises the stocks to 21", true, "right", "/StockSetting", 7, 21},
        {"left lowers the stocks to 2", true, "left", "/StockSetting", 5, 2},
    };
    constexpr uint32_t Steps = 20;
    for (const Case& c : cases) {
        FlowRun run(std::string(c.Key) + (c.SecondPage ? "2" : "1"));
        // First page: held from its first frame, acting in frames 14, 28, ...; second page:
        // the repeat counter, set by Space in frame 15, lets the key act 7 frames later.
        std::vector<std::pair<uint32_t, std::string>> keys = ChooseSingleGame();
        uint32_t firstAct, period;
        if (c.SecondPage) {
            keys = Join({keys, Hold("space", S, S + 15), Hold(c.Key, SecondPageFirstFrame, SecondPageFirstFrame + 300)});
            firstAct = SecondPageFirstFrame + 6;
            period = 7;
        } else {
            keys = Join({keys, Hold(c.Key, S, S + 300)});
            firstAct = S + 13;
            period = 14;
        }
        const uint32_t end = firstAct + (Steps - 1) * period + 1;
        run.Play(keys, {firstAct, firstAct + 1, end});
        EXPECT_EQ(run.At(firstAct + 1)[StateJson::json_pointer(c.Field)], c.AfterOne) << c.Name << ": first step";
        EXPECT_EQ(run.At(end)[StateJson::json_pointer(c.Field)], c.AtEnd) << c.Name << ": after 20 steps";
        EXPECT_EQ(run.ScreenAt(end), "SingleGameSetup") << c.Name;
    }
}

TEST(SetupFlow, EnterTogglesTheOpponentOncePer15FramesOnBothPages) {
    FlowRun run("enter");
    run.Play(Join({ChooseSingleGame(), Hold("enter", S, S + 40)}), {S + 14, S + 15, S + 29, S + 30});
    EXPECT_EQ(run.At(S + 14)["PlayMode"], 0);
    EXPECT_EQ(run.At(S + 15)["PlayMode"], 1) << "\"Man vs Man\" in frame 15";
    EXPECT_EQ(run.At(S + 29)["PlayMode"], 1);
    EXPECT_EQ(run.At(S + 30)["PlayMode"], 0) << "and back 15 frames later";

    // On the second page; the Space that turned it shares the confirm delay.
    FlowRun second("enter2");
    second.Play(Join({ChooseSingleGame(), Hold("space", S, S + 15), Hold("enter", SecondPageFirstFrame, SecondPageFirstFrame + 20)}),
                {SecondPageFirstFrame + 14, SecondPageFirstFrame + 15});
    EXPECT_EQ(second.At(SecondPageFirstFrame + 14)["PlayMode"], 0);
    EXPECT_EQ(second.At(SecondPageFirstFrame + 15)["PlayMode"], 1);
}

TEST(SetupFlow, ShiftGoesBackAPageThenToTheTitle) {
    // Second page, then Shift: back on the first page C steps the layout, not the time.
    FlowRun back("back");
    const uint32_t shiftFrame = SecondPageFirstFrame + 14;  // confirm delay 0 again
    const uint32_t firstPageAgain = shiftFrame + Wipe10Frames + 1;
    back.Play(Join({ChooseSingleGame(), Hold("space", S, S + 15), Hold("shift", SecondPageFirstFrame, shiftFrame + 1),
                    Hold("c", firstPageAgain, firstPageAgain + 20)}),
              {firstPageAgain + 20});
    EXPECT_EQ(back.At(firstPageAgain + 20)["StageLayout"], 1);
    EXPECT_EQ(back.At(firstPageAgain + 20)["TimeLimit"], 120);

    FlowRun title("title");
    title.Play(Join({ChooseSingleGame(), Hold("shift", S, S + 20)}),
               {S + 14, S + 14 + Wipe5Frames, S + 15 + Wipe5Frames});
    EXPECT_EQ(title.At(S + 14)["GameMode"], ModeSingleGame);
    EXPECT_EQ(title.ScreenAt(S + 14 + Wipe5Frames), "SingleGameSetup") << "Shift in frame 15, then the wipe";
    EXPECT_EQ(title.At(S + 14 + Wipe5Frames)["GameMode"], 0) << "the cursor on 5 Stages";
    EXPECT_EQ(title.ScreenAt(S + 15 + Wipe5Frames), "Title");
    EXPECT_EQ(title.At(S + 15 + Wipe5Frames)["MenuGotitleEnabled"], 0);
}

TEST(SetupFlow, BackToTitleItemLeavesAtOnce) {
    struct Case {
        const char* Name;
        uint32_t Wait;
    } cases[] = {{"in a frame", S + 5}, {"in the page-turn wipe", S + 20}};
    for (const Case& c : cases) {
        FlowRun run(std::to_string(c.Wait));
        const uint32_t title = c.Wait + Wipe5Frames + 1;  // the menu's wipe, then the title
        run.Play(Join({ChooseSingleGame(), Hold("space", S, S + 15), {{c.Wait, "menu gotitle"}}}), {title - 1, title});
        EXPECT_EQ(run.ScreenAt(title - 1), "BackToTitle") << c.Name;
        EXPECT_EQ(run.ScreenAt(title), "Title") << c.Name;
        EXPECT_EQ(run.At(title)["GameMode"], 0) << c.Name;
        EXPECT_EQ(run.At(title)["MenuGotitleEnabled"], 0) << c.Name;
    }
}

}  // namespace
