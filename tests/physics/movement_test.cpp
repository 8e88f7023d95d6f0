/*
 * Drives fighter 0 through the movement pass one frame at a time and checks speed, position,
 * timers and effect slots against exact numbers. The fixture builds a running match, a test
 * overwrites the fields it cares about, and each step stores an action and runs the pass. State
 * carries over between steps, so taps, cooldowns and jumps are played out as frame sequences.
 * Tables of cases rebuild the match before each row. Timers set during a pass are also counted
 * down in it, so expected values are often one below the value set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "state/game_state.h"
#include "game/match.h"
#include "physics/movement.h"
#include "stages/stages.h"
#include "support/test_support.h"

namespace {

// Fighter 0 standing mid-floor on layout 0 in a running match, with no dash state.
struct MovementFixture : ::testing::Test {
    // G must be declared before F, because F binds to a record inside the state G owns. SetUp
    // refills that same object; replacing the pointer would leave F dangling.
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    MatchLocals M;
    PlayerRecord& F = G->Players[0];

    void SetUp() override {
        SetRunningMatch(*G, 0, 1);
        M = MatchLocals{};
        F.X = 150;
        F.Y = 142;
        F.DashTimer = 0;
        F.SpawnTimer = 0;
    }
    // The default height leaves room for long falls: 67 frames from rest at 0.06 gravity drop
    // about 137 pixels, so Y stays far above the floor at 142.
    void InTheAir(float y = -1000) {
        F.Ground = 0;
        F.Y = y;
    }
    // The action has to be stored every frame, since the pass moves it to PrevAction and clears
    // it.
    void Step(uint8_t action) {
        F.Action = action;
        RunFighterPass(*G, M, 0);
    }
    void Steps(uint8_t action, int frames) {
        for (int i = 0; i < frames; ++i) Step(action);
    }
};

TEST_F(MovementFixture, DoubleTapWindows) {
    struct Case {
        const char* name;
        int16_t dashTimer;
        uint8_t direction;
        // Frames the key is held, then frames with no key, before the same direction is pressed
        // once more.
        int hold, release;
        bool dashes;
    } cases[] = {
        {"right tap, pressed again 9 frames later", 0, 2, 3, 9, true},
        {"right tap, the tenth frame is too late", 0, 2, 3, 10, false},
        {"left tap, pressed again 9 frames later", 0, 1, 3, 9, true},
        {"left tap, the tenth frame is too late", 0, 1, 3, 10, false},
        {"held 9 frames still a tap", 0, 2, 9, 1, true},
        {"held 10 frames opens no window", 0, 2, 10, 1, false},
        {"a tap during a long brake cooldown opens a window", 90, 2, 3, 1, true},
        {"a tap during a dash cooldown opens nothing", 300, 2, 3, 1, false},
        {"a tap at 150 after the build opens nothing", 150, 1, 3, 1, false},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, so each row calls it again to drop the timers
        // and circles left by the row before.
        SetUp();
        F.VX = 0;
        F.DashTimer = c.dashTimer;
        Steps(c.direction, c.hold);
        // Releasing a short hold sets the window to 10 and the same frame counts it to 9. After 9
        // released frames 1 is left and the press still dashes; after 10 it is 0.
        Steps(0, c.release);
        Step(c.direction);
        const float sign = c.direction == 1 ? -1.0f : 1.0f;
        if (c.dashes) {
            EXPECT_EQ(F.VX, 7.5f * sign) << c.name;
            EXPECT_EQ(F.DashTimer, 399) << c.name;
            EXPECT_EQ(F.Bearing, c.direction == 1 ? 270 : 90) << c.name;
            for (int s = 10; s <= 19; ++s) {
                EXPECT_EQ(G->ImpactCircles[s].Life, 20) << c.name;
                EXPECT_EQ(G->ImpactCircles[s].Power, 7.5f) << c.name;
                EXPECT_EQ(G->ImpactCircles[s].Heading, c.direction == 1 ? 270 : 90) << c.name;
            }
            EXPECT_EQ(G->ImpactCircles[20].Life, 0) << "fighter 1's slots stay free";
        } else {
            // Without a dash there is only walking: at most 11 frames of 0.1125, about 1.24. The
            // timer bound holds even for the row starting at 300, which has run 5 frames down to
            // 295.
            EXPECT_LT(std::fabs(F.VX), 2.0f) << c.name;
            EXPECT_LT(F.DashTimer, 300) << c.name;
            EXPECT_EQ(G->ImpactCircles[10].Life, 0) << c.name;
        }
    }
}

TEST_F(MovementFixture, BrakeWhileMovingRight) {
    F.VX = 3.25f;
    Step(1);  // 3.0625 after the turning deceleration
    EXPECT_EQ(F.DashTimer, 0);
    Step(0);  // the left tap opens 10, counted down to 9
    EXPECT_EQ(F.DashTimer, 9);
    const float x = F.X;
    Step(1);  // 2.875 left: 60 x 2.875 = 172.5, rounded halves to even, then counted down
    EXPECT_EQ(F.VX, 0);
    EXPECT_EQ(F.DashTimer, 171);
    EXPECT_EQ(M.DashStarted, 1);
    EXPECT_EQ(F.X, x);
    for (int s = 10; s <= 19; ++s) {
        EXPECT_EQ(G->ImpactCircles[s].Heading, 270);
        EXPECT_EQ(G->ImpactCircles[s].Power, 0);
        EXPECT_EQ(G->ImpactCircles[s].CenterX, x);
        EXPECT_EQ(G->ImpactCircles[s].Owner, 0);
    }
}

TEST_F(MovementFixture, BrakeCooldownStopsAt400) {
    F.VX = 7.5f;
    // A nonzero timer this small acts as an open tap window, so one press brakes. Turning first
    // leaves 7.3125, and 60 x 7.3125 = 438.75 is cut to 400, then counted down.
    F.DashTimer = 5;
    Step(1);
    EXPECT_EQ(F.VX, 0);
    EXPECT_EQ(F.DashTimer, 399);
}

// Speed changes by 0.1125 a frame, or 0.1875 when turning on the ground. A turn in the air from
// 0.2 leaves 0.0875, less than one step, and is set to 0.
TEST_F(MovementFixture, WalkingAcceleration) {
    struct Case {
        const char* name;
        float vx;
        bool ground;
        uint8_t action;
        float expected;
    } cases[] = {
        {"from rest", 0, true, 2, 0.1125f},
        {"turning on the ground", 1, true, 1, 0.8125f},
        {"turning in the air", 1, false, 1, 0.8875f},
        {"turning right on the ground", -1, true, 2, -0.8125f},
        {"with the motion on the ground", 1, true, 2, 1.1125f},
        {"capped right", 7.45f, true, 2, 7.5f},
        {"capped left", -7.45f, false, 1, -7.5f},
        {"a leftover below one step stops", 0.2f, false, 1, 0},
        {"the mirror leftover stops", -0.2f, false, 2, 0},
        {"no friction", 0.05f, true, 0, 0.05f},
        {"jump key alone keeps the speed", 2, false, 3, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        if (!c.ground) InTheAir();
        F.VX = c.vx;
        Step(c.action);
        EXPECT_FLOAT_EQ(F.VX, c.expected) << c.name;
    }
}

TEST_F(MovementFixture, WalkingReachesTopSpeedAfter67Frames) {
    InTheAir();
    // 66 x 0.1125 = 7.425, just under the cap; the next step would give 7.5375 and is cut to 7.5.
    Steps(2, 66);
    EXPECT_LT(F.VX, 7.5f);
    Step(2);
    EXPECT_EQ(F.VX, 7.5f);
    // The hold counter stops at 40 although the key was down for 67 frames.
    EXPECT_EQ(F.HoldFrames, 40);
}

TEST_F(MovementFixture, JumpOnlyFromTheGround) {
    Step(3);
    EXPECT_EQ(F.Ground, 0);
    // The position moves by the full jump speed before gravity is added, so Y shows 3.3 while VY
    // already shows 3.24.
    EXPECT_FLOAT_EQ(F.Y, 142 - 3.3f);
    EXPECT_FLOAT_EQ(F.VY, -3.3f + 0.06f);
    const float vy = F.VY;
    Step(3);
    EXPECT_FLOAT_EQ(F.VY, vy + 0.06f) << "the jump key in the air does nothing";
}

TEST_F(MovementFixture, HoldingJumpJumpsAgainOnLanding) {
    // The landing frame itself only sets Ground; the held key takes effect one frame later. The
    // 500 frame limit ends the loop if the fighter never lands.
    F.Action = 3;
    int frames = 0;
    Step(3);
    while (F.Ground == 0 && frames++ < 500) Step(3);
    ASSERT_NE(F.Ground, 0) << "lands again";
    Step(3);
    EXPECT_EQ(F.Ground, 0);
    EXPECT_LT(F.VY, 0);
}

// Counting down onto 200 or 40 clears the timer at once, so 201 and 41 go to 0. A timer that
// starts at exactly 200 or 40 has passed that stop and runs on.
TEST_F(MovementFixture, DashTimerCountdown) {
    struct Case {
        int16_t before, after;
    } cases[] = {{400, 399}, {300, 299}, {201, 0}, {200, 199}, {150, 149}, {60, 59},
                 {42, 41},   {41, 0},    {40, 39}, {1, 0},     {0, 0}};
    for (const Case& c : cases) {
        SetUp();
        F.DashTimer = c.before;
        Step(0);
        EXPECT_EQ(F.DashTimer, c.after) << "from " << c.before;
    }
}

// Both limits belong to the field: -8 and 308 stay put, while 307 + 2 = 309 comes back at -8 and
// -7 - 2 = -9 at 308.
TEST_F(MovementFixture, HorizontalWrap) {
    struct Case {
        uint8_t layout;
        float x, vx, expected;
    } cases[] = {
        {0, 307, 2, -8}, {0, -7, -2, 308}, {0, 308, 0, 308}, {0, -8, 0, -8},
        {1, 310, 0, -8},  // pushed past the edge: wraps even with side walls
    };
    for (const Case& c : cases) {
        SetUp();
        G->StageLayout = c.layout;
        BuildStage(*G);
        G->StartCountdown = 200;
        InTheAir(-100);
        F.X = c.x;
        F.VX = c.vx;
        Step(0);
        EXPECT_EQ(F.X, c.expected) << "layout " << int(c.layout) << " x " << c.x;
    }
}

// The floor spans 50 to 250 with both ends included, tested after the move: 249.5 + 0.5 still
// stands, 249.5 + 0.75 does not. Y and VY are unchanged in the frame that leaves the floor, so
// falling begins in the next one.
TEST_F(MovementFixture, WalkingOffTheEndOfTheFloor) {
    struct Case {
        float x, vx;
        uint8_t ground;
    } cases[] = {{249.5f, 0.5f, 1}, {249.5f, 0.75f, 0}, {50.5f, -0.5f, 1}, {50.5f, -0.75f, 0}};
    for (const Case& c : cases) {
        SetUp();
        F.X = c.x;
        F.VX = c.vx;
        Step(0);
        EXPECT_EQ(F.Ground, c.ground) << c.x << " + " << c.vx;
        EXPECT_EQ(F.Y, 142);
        EXPECT_EQ(F.VY, 0);
    }
}

TEST_F(MovementFixture, TrailTimersAndResets) {
    G->StartCountdown = 150;  // no look-ahead, so its resets show
    // Distinct values in every slot make a shift by one visible, and would expose a copy running
    // in the wrong direction.
    for (int k = 0; k < 10; ++k) {
        F.TrailX[k] = static_cast<float>(k);
        F.TrailY[k] = static_cast<float>(100 + k);
    }
    F.SpawnTimer = 5;
    F.PointsDeltaTimer = 1;
    F.StunTimer = 3;
    G->WallImpacts[0].FlashTimer = 40;
    G->WallImpacts[1].FlashTimer = 40;
    F.FloorBelow = 1;
    F.NearEdge = 4;
    F.NearEdgeDist = 7;
    F.NearEdgeDX = 9;
    F.LandingForecast = 3;
    F.WallContact = 1;
    M.WallStruck = 1;
    M.JumpRequest[0] = 1;
    M.JumpRequest[1] = 1;
    Step(2);
    // The newest trail point is the position before this frame's move, 150 and not 150.1125.
    EXPECT_EQ(F.TrailX[0], 150);
    EXPECT_EQ(F.TrailY[0], 142);
    for (int k = 1; k < 10; ++k) {
        EXPECT_EQ(F.TrailX[k], k - 1);
        EXPECT_EQ(F.TrailY[k], 100 + k - 1);
    }
    EXPECT_EQ(F.SpawnTimer, 4);
    EXPECT_EQ(F.PointsDeltaTimer, 0);
    EXPECT_EQ(F.StunTimer, 2);
    EXPECT_EQ(G->WallImpacts[0].FlashTimer, 39);
    // Entry 1 belongs to the other fighter, so a pass for fighter 0 must leave it alone, as with
    // JumpRequest below.
    EXPECT_EQ(G->WallImpacts[1].FlashTimer, 40);
    EXPECT_EQ(F.FloorBelow, 0);
    EXPECT_EQ(F.NearEdge, 255);
    EXPECT_EQ(F.NearEdgeDist, 255);
    EXPECT_EQ(F.NearEdgeDX, 9) << "not reset";
    EXPECT_EQ(F.LandingForecast, 0);
    EXPECT_EQ(F.WallContact, 0);
    EXPECT_EQ(M.WallStruck, 0);
    EXPECT_EQ(M.JumpRequest[0], 0);
    EXPECT_EQ(M.JumpRequest[1], 1);
    EXPECT_EQ(F.PrevAction, 2);
    EXPECT_EQ(F.Action, 0);
    EXPECT_FLOAT_EQ(F.X, 150.1125f) << "moved by this frame's speed";
    Step(0);
    EXPECT_EQ(F.SpawnTimer, 3);
    EXPECT_EQ(F.StunTimer, 1);
    EXPECT_EQ(F.PointsDeltaTimer, 0) << "stops at 0";
}

// Y grows downward, so 3,3 is down and right, 135. Zero VX is handled like leftward motion, which
// is why rest gives 270 and a straight rise 180. Results round to the nearest degree: 1,0.01 is
// 90.57 and gives 91.
TEST(MovementBearing, WholeDegreesFromTheVelocity) {
    struct Case {
        float vx, vy, expected;
    } cases[] = {
        {3, 0, 90},   {-3, 0, 270}, {0, 0, 270},  {3, 3, 135},  {-3, 3, 225},
        {3, -3, 45},  {-3, -3, 315}, {0, -2, 180},
        {0, 2, 0},  // the 0.01 stand-in for a zero VX turns a straight fall into 0
        {1, 0.01f, 91},
    };
    for (const Case& c : cases) EXPECT_EQ(BearingOfMotion(c.vx, c.vy), c.expected) << c.vx << "," << c.vy;
}

TEST_F(MovementFixture, BearingAndSpeedAfterThePass) {
    InTheAir();
    F.VX = 3;
    F.VY = 3.94f;  // 4 after gravity
    Step(0);
    // Speed and bearing use the velocity after gravity: 3 and 4 give 5, where 3.94 would give
    // about 4.95.
    EXPECT_FLOAT_EQ(F.Speed, 5);
    EXPECT_EQ(F.Bearing, 143);  // atan(4 / 3) = 53.13 degrees below the right
}

}  // namespace
