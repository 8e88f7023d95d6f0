/*
 * Pins down the computer player's choice of action, one decision at a time. Each test puts a
 * fighter on the fixture's floor or in the air, overwrites the few fields its rule depends on,
 * calls DecideComAction through Decide and checks the resulting Action and ComMode. No physics
 * runs between decisions, so positions and forecasts stay as set. Tests spanning several frames
 * must either call EndPass, which turns the action into the previous one, or reset both fields by
 * hand. The random jump is kept out by choosing a seed first, except where it is itself measured.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/computer.h"
#include "state/game_state.h"
#include "game/match.h"
#include "state/random.h"
#include "support/test_support.h"

namespace {

// One long floor, 50 to 250 at y 150, on an open stage; the computer stands on it, the
// opponent level with it and out of charging range.
struct ComFixture {
    GameState G;
    MatchLocals M;
    int P = 1;

    explicit ComFixture(int p = 1) : P(p) {
        G.Segments[0] = {50, 150, 200, 1, 0, 0};
        G.SegmentCount = 1;
        G.SideWalls = 0;
        Stand(Com(), 150);
        // That is 110 away from the computer, past even the 100 within which strength 0 charges.
        Stand(Other(), 260);
        // One quiet draw covers one standing decision; a test that decides more often on the floor
        // has to ask for more.
        QuietRandom(1);
    }
    PlayerRecord& Com() { return G.Players[P]; }
    PlayerRecord& Other() { return G.Players[1 - P]; }

    // The forecast fields are written by hand for this one floor. Distances are signed, negative
    // to the left: at x 150 the left end is at -100 and the middle at 0. They are not updated when
    // a test moves X afterwards.
    static void Stand(PlayerRecord& f, float x) {
        PlaceFighter(f, x, 142, 0, 0, 1);
        f.FloorBelow = 1;
        f.LandingForecast = 1;
        f.NearEdge = 0;
        f.NearEdgeDist = 50 - x;
        f.NearEdgeDX = 150 - x;
    }
    // Starts from a flight with no floor below, no landing forecast and no edge near, so that a
    // test adds just the conditions its rule needs.
    void Fly(float x, float y, float vx, float vy) {
        PlayerRecord& c = Com();
        PlaceFighter(c, x, y, vx, vy);
        c.FloorBelow = 0;
        c.LandingForecast = 0;
        c.NearEdge = 255;
        c.NearEdgeDist = 255;
    }
    // A seed under which none of the next draws is the random jump, so only the rules jump.
    void QuietRandom(int draws) {
        // The search has no upper bound but ends quickly: a draw is the jump once in 500, so even
        // 120 draws are all quiet for roughly four seeds in five.
        for (uint64_t seed = 1;; ++seed) {
            GameState probe;
            SeedRandom(probe, seed);
            bool quiet = true;
            // Must match the decision's own jump test: a draw from 0.002 up to 0.004 gives 1 and
            // means a jump. The probe is a separate state, so trying seeds does not advance the
            // game's generator.
            for (int i = 0; i < draws && quiet; ++i) quiet = static_cast<int>(500 * NextRandom(probe)) != 1;
            if (quiet) {
                SeedRandom(G, seed);
                return;
            }
        }
    }
    void Decide() { DecideComAction(G, M, P); }
    // What the fighter pass does with the action once it has used it.
    void EndPass() {
        // The order matters: clearing Action first would lose the previous action, on which the
        // tap queue and the direction rules depend.
        Com().PrevAction = Com().Action;
        Com().Action = 0;
    }
};

std::string Fighter(int p) { return "computer is fighter " + std::to_string(p); }

// A tap counts only after a frame without an action, so two taps take three frames. The first
// leaves mode 5, one left tap to go; the second frame releases because PrevAction is 1; the third
// taps again and empties the queue.
TEST(ComTapQueue, TwoLeftTapsPressReleasePress) {
    for (int p : {0, 1}) {
        SCOPED_TRACE(Fighter(p));
        ComFixture f(p);
        f.Fly(150, 60, 1, 0);
        f.Com().ComMode = ModeTwoTapsLeft;
        const uint8_t actions[3] = {1, 0, 1};
        const uint8_t modes[3] = {5, 5, 0};
        for (int frame = 0; frame < 3; ++frame) {
            f.Decide();
            EXPECT_EQ(f.Com().Action, actions[frame]) << "frame " << frame;
            EXPECT_EQ(f.Com().ComMode, modes[frame]) << "frame " << frame;
            f.EndPass();
        }
    }
}

// Modes 7 and 8 hold two taps to the left and right, 5 and 6 the last one. A tap needs PrevAction
// 0, stun drops the queue while repeating the previous action, and a floor below cuts it only
// together with a landing forecast.
TEST(ComTapQueue, OneFrameOfTheQueue) {
    struct Case {
        const char* Name;
        uint8_t Mode, PrevAction, Stun, FloorBelow, Forecast;
        uint8_t Action, ModeAfter;
    } cases[] = {
        {"two right taps", 8, 0, 0, 0, 0, 2, 6},
        {"last left tap", 5, 0, 0, 0, 0, 1, 0},
        {"last right tap", 6, 0, 0, 0, 0, 2, 0},
        {"waits for a free frame", 5, 1, 0, 0, 0, 0, 5},
        {"stun keeps the previous action and empties the queue", 7, 2, 3, 0, 0, 2, 0},
        {"stun after a free frame", 8, 0, 1, 0, 0, 0, 0},
        {"landing ahead cuts the queue", 7, 0, 0, 1, 1, 0, 0},
        {"landing lower ahead cuts the queue", 6, 0, 0, 1, 3, 0, 0},
        {"floor below but no landing leaves the queue", 7, 0, 0, 1, 0, 1, 5},
    };
    for (const Case& c : cases) {
        ComFixture f;
        f.Fly(150, 60, 1, 0);
        PlayerRecord& com = f.Com();
        com.ComMode = c.Mode;
        com.PrevAction = c.PrevAction;
        com.StunTimer = c.Stun;
        com.FloorBelow = c.FloorBelow;
        com.LandingForecast = c.Forecast;
        f.Decide();
        EXPECT_EQ(com.Action, c.Action) << c.Name;
        EXPECT_EQ(com.ComMode, c.ModeAfter) << c.Name;
    }
}

// The pattern sets the speeds at which a standing fighter runs on, brakes, or falls back on its
// last direction and then on the opponent's side. Except in the rows that walk toward the
// opponent, the opponent stands opposite to the expected direction, so a wrong fallback shows. At
// 40 or 255 it is also out of charging range.
TEST(ComGround, PatternThresholdsChooseTheDirection) {
    struct Case {
        const char* Name;
        uint8_t Pattern;
        float VX;
        uint8_t PrevAction;
        float OtherX;
        uint8_t Direction;
    } cases[] = {
        {"pattern 0 runs on to the right", 0, 0.5f, 1, 40, 2},
        {"pattern 0 runs on to the left", 0, -0.5f, 2, 255, 1},
        {"pattern 0 runs on at 25", 0, 25, 0, 40, 2},
        {"pattern 0 at rest walks toward the opponent", 0, 0, 0, 40, 1},
        {"pattern 1 runs on above 2", 1, 2.5f, 1, 40, 2},
        {"pattern 1 below 2 keeps its last direction", 1, 1.5f, 1, 255, 1},
        {"pattern 2 brakes at 9", 2, 9, 2, 255, 1},
        {"pattern 2 brakes at -9", 2, -9, 1, 40, 2},
        {"pattern 2 runs on above 20", 2, 21, 0, 40, 2},
        {"pattern 2 at 7 keeps its last direction", 2, 7, 2, 40, 2},
        {"pattern 2 at 7 with no last direction walks toward the opponent", 2, 7, 0, 255, 2},
    };
    for (int p : {0, 1}) {
        for (const Case& c : cases) {
            ComFixture f(p);
            f.Com().ComPattern = c.Pattern;
            f.Com().VX = c.VX;
            f.Com().PrevAction = c.PrevAction;
            f.Other().X = c.OtherX;
            f.Decide();
            // The remainder by ActionJump is the direction alone, whether or not a jump was added.
            EXPECT_EQ(f.Com().Action % 3, c.Direction) << c.Name << ", " << Fighter(p);
            EXPECT_EQ(f.Com().ComMode, ModeFree) << c.Name << ", " << Fighter(p);
        }
    }
}

// Backing away, mode 10, needs an opponent well above, a low speed, an even forecast and a spawn
// timer that has run out. The last four rows each break one condition; the fighter then runs on to
// the right, since 3 and 5 both exceed pattern 1's limit of 2.
TEST(ComGround, BacksAwayFromAnOpponentAbove) {
    struct Case {
        const char* Name;
        float VX;
        float OtherX, OtherY;
        uint8_t Forecast;
        int16_t Spawn;
        uint8_t Direction, Mode;
    } cases[] = {
        {"opponent above to the right", 3, 200, 100, 2, 0, 1, 10},
        {"opponent above to the left", -3, 100, 100, 0, 0, 2, 10},
        {"only 10 above is not above", 3, 200, 132, 0, 0, 2, 0},
        {"too fast for pattern 1", 5, 200, 100, 0, 0, 2, 0},
        {"odd forecast", 3, 200, 100, 1, 0, 2, 0},
        {"just entered", 3, 200, 100, 0, 1, 2, 0},
    };
    for (const Case& c : cases) {
        ComFixture f;
        f.Com().ComPattern = 1;
        f.Com().VX = c.VX;
        // Stand leaves the forecast at 1, which by itself rules out backing away, so this rule
        // stays out of the tests that keep that value.
        f.Com().LandingForecast = c.Forecast;
        f.Com().SpawnTimer = c.Spawn;
        f.Other().X = c.OtherX;
        f.Other().Y = c.OtherY;
        f.Decide();
        EXPECT_EQ(f.Com().Action % 3, c.Direction) << c.Name;
        EXPECT_EQ(f.Com().ComMode, c.Mode) << c.Name;
    }
}

// The rows sit on either side of each limit: 40, 70 and 100 across for strengths 2, 1 and 0, and
// from 5 above to 20 below. Y grows downward, so a negative DY is an opponent higher up.
TEST(ComCharge, RangeShrinksWithStrength) {
    struct Case {
        const char* Name;
        uint8_t Strength;
        float DX, DY;
        uint8_t Stun;
        uint8_t Mode;  // 5 or 6 when it charges, 0 when not
    } cases[] = {
        {"strength 2 inside 40", 2, 39, 0, 0, 6},
        {"strength 2 inside 40 to the left", 2, -39, 0, 0, 5},
        {"strength 2 at 41", 2, 41, 0, 0, 0},
        {"strength 1 inside 70", 1, 69, 0, 0, 6},
        {"strength 1 at 71", 1, -71, 0, 0, 0},
        {"strength 0 inside 100", 0, -99, 0, 0, 5},
        {"strength 0 at 101", 0, 101, 0, 0, 0},
        {"opponent 5 above", 0, 30, -5, 0, 6},
        {"opponent 6 above", 0, 30, -6, 0, 0},
        {"opponent 20 below", 0, 30, 20, 0, 6},
        {"opponent 21 below", 0, 30, 21, 0, 0},
        {"stunned", 0, 30, 0, 4, 0},
    };
    for (const Case& c : cases) {
        ComFixture f;
        f.Com().ComStrength = c.Strength;
        f.Com().StunTimer = c.Stun;
        f.Other().X = f.Com().X + c.DX;
        f.Other().Y = f.Com().Y + c.DY;
        f.Decide();
        EXPECT_EQ(f.Com().ComMode, c.Mode) << c.Name;
        // The direction is the same with or without a charge, because a fighter at rest walks
        // toward the opponent anyway; the mode is what tells the two apart.
        EXPECT_EQ(f.Com().Action % 3, c.DX < 0 ? 1 : 2) << c.Name;
    }
}

// Below strength 2 the deciding frame itself gives no action, which provides the release the first
// tap needs. After a left or right action two taps that way are queued (7 or 8), after none a
// single one (6). Strength 2 instead steers left against its VX of 1.
TEST(ComCharge, FallingOntoAFloorQueuesTapsExceptAtStrength2) {
    struct Case {
        uint8_t Strength, PrevAction;
        uint8_t Action, Mode;
    } cases[] = {
        {0, 0, 0, 6},
        {1, 1, 0, 7},
        {0, 2, 0, 8},
        {2, 0, 1, 1},  // no taps: it brakes in the air instead
        {2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        ComFixture f;
        f.Fly(150, 60, 1, 5);
        f.Com().FloorBelow = 1;
        f.Com().ComMode = ModeAirBrake;
        f.Com().ComStrength = c.Strength;
        f.Com().PrevAction = c.PrevAction;
        f.Decide();
        EXPECT_EQ(f.Com().Action, c.Action) << "strength " << int(c.Strength) << " after " << int(c.PrevAction);
        EXPECT_EQ(f.Com().ComMode, c.Mode) << "strength " << int(c.Strength) << " after " << int(c.PrevAction);
    }
}

TEST(ComAir, BrakesJumpsAndSteers) {
    // The defaults let a row name just the fields that matter to it; designated initializers must
    // keep the order of these members.
    struct Case {
        const char* Name;
        uint8_t Mode = ModeFree;
        float Y = 0, VX = 0, VY = 0;
        uint8_t FloorBelow = 0, Forecast = 0;
        float EdgeDist = 0, EdgeDX = 0;
        uint8_t Collided = 0, Strength = 0;
        uint8_t Action = ActionNone, ModeAfter = ModeFree;
    } cases[] = {
        {.Name = "air brake over a floor", .Y = 60, .VX = 2, .VY = 1, .FloorBelow = 1, .EdgeDist = 255,
         .Action = ActionLeft, .ModeAfter = ModeAirBrake},
        {.Name = "air brake before overshooting", .Y = 60, .VX = -2, .VY = 1, .Forecast = 2, .EdgeDist = 255,
         .Action = ActionRight, .ModeAfter = ModeAirBrake},
        {.Name = "air brake 50 above the first floor taps",
         .Y = 100, .VX = 2, .VY = 6, .FloorBelow = 1, .EdgeDist = 255,
         .Action = ActionLeft, .ModeAfter = ModeTwoTapsLeft},
        {.Name = "air brake 51 above the first floor", .Y = 99, .VX = -2, .VY = 6, .FloorBelow = 1, .EdgeDist = 255,
         .Action = ActionRight, .ModeAfter = ModeAirBrake},
        {.Name = "no air brake for a weak one that collided",
         .Y = 60, .VX = 2, .VY = 1, .FloorBelow = 1, .EdgeDist = 255, .EdgeDX = 20, .Collided = 1, .Strength = 2,
         .Action = ActionRight, .ModeAfter = ModeFree},
        {.Name = "jump toward a far edge on the right", .Y = 60, .VX = 1, .EdgeDist = 40,
         .Action = ActionRight, .ModeAfter = ModeJumpToEdge},
        {.Name = "jump toward a far edge on the left", .Y = 60, .VX = 1, .EdgeDist = -40,
         .Action = ActionLeft, .ModeAfter = ModeJumpToEdge},
        {.Name = "near edge: steer to the middle", .Y = 60, .VX = 1, .EdgeDist = 20, .EdgeDX = -10,
         .Action = ActionLeft, .ModeAfter = ModeSteer},
        {.Name = "steering reverses before overshooting",
         .Mode = ModeSteer, .Y = 60, .VX = 4, .VY = 2, .FloorBelow = 1, .EdgeDist = 255, .EdgeDX = 20,
         .Action = ActionLeft, .ModeAfter = ModeFree},
        {.Name = "too slow to reverse", .Mode = ModeSteer, .Y = 60, .VX = 3, .VY = 2, .EdgeDist = 255, .EdgeDX = 10,
         .Action = ActionRight, .ModeAfter = ModeSteer},
    };
    // With the floor at 150, Y 100 is exactly 50 above it and still switches to taps, while Y 99
    // goes on braking. A brake points against VX. An edge 40 away draws a jump toward it, but one
    // 20 away makes the fighter steer by the sign of EdgeDX.
    for (const Case& c : cases) {
        ComFixture f;
        f.Fly(150, c.Y, c.VX, c.VY);
        PlayerRecord& com = f.Com();
        com.ComMode = c.Mode;
        com.FloorBelow = c.FloorBelow;
        com.LandingForecast = c.Forecast;
        com.NearEdgeDist = c.EdgeDist;
        com.NearEdgeDX = c.EdgeDX;
        com.HasCollided = c.Collided;
        com.ComStrength = c.Strength;
        f.Decide();
        EXPECT_EQ(com.Action, c.Action) << c.Name;
        EXPECT_EQ(com.ComMode, c.ModeAfter) << c.Name;
    }
}

// The floor ends at 50 and 250, and the two ends differ. At rest, 4 from the left end jumps and 6
// does not, while 4 from the right end does not jump either; moving right at 1, it jumps from 6
// away but not from 8. Forecast 3, a lower floor ahead, holds the jump back only while the
// opponent is lower down.
TEST(ComJumps, EndsOfTheFloor) {
    struct Case {
        const char* Name;
        float X, VX;
        uint8_t Forecast;
        float OtherY;
        bool Jumps;
    } cases[] = {
        {"standing still near the left end", 54, 0, 1, 142, true},
        {"standing still clear of the left end", 56, 0, 1, 142, false},
        {"moving left toward the end", 60, -3, 1, 142, true},
        {"standing still near the right end", 246, 0, 1, 142, false},
        {"moving right toward the right end", 244, 1, 1, 142, true},
        {"moving right clear of the right end", 242, 1, 1, 142, false},
        {"lower floor ahead while higher than the opponent", 54, 0, 3, 160, false},
        {"lower floor ahead at the right end while higher", 244, 1, 3, 160, false},
        {"lower floor ahead but level with the opponent", 54, 0, 3, 142, true},
        {"higher than the opponent, plain forecast", 54, 0, 1, 160, true},
    };
    for (int p : {0, 1}) {
        for (const Case& c : cases) {
            ComFixture f(p);
            // The stored edge distance still belongs to x 150, so the expected jumps follow from X
            // and the segment, not from NearEdgeDist.
            f.Com().X = c.X;
            f.Com().VX = c.VX;
            f.Com().LandingForecast = c.Forecast;
            f.Other().X = c.X < 150 ? 250 : 50;  // out of charging range
            f.Other().Y = c.OtherY;
            f.Com().ComPattern = 1;
            f.Decide();
            // A jump is a quotient of exactly 1, actions 3 to 5; 6 and above do not count.
            EXPECT_EQ(f.Com().Action / 3 == 1, c.Jumps)
                << c.Name << ", " << Fighter(p) << ", action " << int(f.Com().Action);
        }
    }
}

// Backing away repeats the previous action and the end of the floor adds 3 to it. After a jump
// that makes 3 + 3 = 6, whose quotient is 2, so the fighter does not jump again unless JumpRequest
// is set.
TEST(ComJumps, JumpAlreadyHeldPlusEndOfFloor) {
    struct Case {
        uint8_t PrevAction;
        uint8_t JumpRequest;
        uint8_t Action;
    } cases[] = {
        {3, 0, 6}, {4, 0, 7}, {5, 0, 8},  // no jump: 6, 7, 8 read as a direction alone
        {3, 1, 3}, {4, 1, 4}, {5, 1, 5},  // the wall's jump request puts the jump back
    };
    for (const Case& c : cases) {
        ComFixture f;
        f.Com().X = 54;
        f.Com().ComMode = ModeBackAway;
        f.Com().PrevAction = c.PrevAction;
        f.M.JumpRequest[f.P] = c.JumpRequest;
        f.Decide();
        EXPECT_EQ(f.Com().Action, c.Action) << "after " << int(c.PrevAction) << ", request " << int(c.JumpRequest);
        EXPECT_EQ(f.Com().ComMode, ModeBackAway);
    }
}

// Action is one byte, so adding 3 every frame has to stop at its limit. From 3 it reaches 255
// after 84 decisions, and the remaining 16 check that it stays there. Wrapping would turn 258 into
// 2, a step to the right.
TEST(ComJumps, HeldAtTheEndTheActionStopsAt255) {
    ComFixture f;
    // Each of the 100 standing decisions takes a draw, and a random jump among them would spoil
    // the expected sum.
    f.QuietRandom(120);
    f.Com().X = 54;
    f.Com().ComMode = ModeBackAway;
    f.Com().PrevAction = 3;  // just after a hop
    int expected = 3;
    for (int frame = 0; frame < 100; ++frame) {
        expected = expected + 3 > 255 ? 255 : expected + 3;
        f.Decide();
        ASSERT_EQ(f.Com().Action, expected) << "frame " << frame;
        f.EndPass();
    }
    EXPECT_EQ(f.Com().PrevAction, 255);
    // 255 is a multiple of 3, so the capped value reads as no direction, and its quotient of 85 is
    // no jump.
    EXPECT_EQ(f.Com().PrevAction % 3, 0);
    EXPECT_NE(f.Com().PrevAction / 3, 1);
}

// Every draw moves the generator's state on by a fixed amount, so comparing states counts the
// draws. A change in their number would alter all later random results, and a replay would drift
// from the original course.
TEST(ComJumps, OneRandomDrawPerStandingFrameOnly) {
    ComFixture f;
    const uint64_t before = f.G.RandomState;
    f.Decide();
    GameState once;
    SeedRandom(once, before);
    NextRandom(once);
    EXPECT_EQ(f.G.RandomState, once.RandomState) << "one draw while standing";

    f.Fly(150, 60, 1, 0);
    const uint64_t inAir = f.G.RandomState;
    f.Decide();
    EXPECT_EQ(f.G.RandomState, inAir) << "no draw in the air";
}

TEST(ComJumps, RandomJumpComesAboutOnceIn500StandingFrames) {
    ComFixture f;
    SeedRandom(f.G, 12345);
    f.Com().ComMode = ModeBackAway;  // keeps copying the previous action, 0, in the middle of the floor
    int jumps = 0;
    const int frames = 200000;
    for (int frame = 0; frame < frames; ++frame) {
        // Backing away copies the previous action, so without this reset one random jump would
        // carry over into the next frame and distort the count.
        f.Com().PrevAction = 0;
        f.Com().Action = 0;
        f.Decide();
        if (f.Com().Action == 3) ++jumps;
    }
    // 200000 frames at one in 500 give 400 expected jumps, and the bounds allow 320 to 480, both
    // excluded. The fixed seed makes the count the same on every run.
    EXPECT_GT(jumps, frames / 500 * 8 / 10);
    EXPECT_LT(jumps, frames / 500 * 12 / 10);
}

}  // namespace
