/*
 * Checks how a stage pass treats a moving fighter: landing on floors, bouncing off walls, glancing
 * over wall ends, pushing sliding walls and forecasting the next landing, plus the separate test
 * for falling out of the stage. The tests build a match on a numbered layout, place a fighter and
 * call one physics step directly; a single test runs a whole simulated frame instead. Results are
 * read back from the fighter, from the game state and from MatchLocals, whose fields outlive a
 * single pass. The numbers in the tables rest on y growing downwards and a fighter disc of radius
 * 8.
 */
#include <gtest/gtest.h>

#include <memory>

#include "state/game_state.h"
#include "game/match.h"
#include "physics/stage_collision.h"
#include "support/test_support.h"

namespace {

// A running match (countdown 0) on a chosen layout; fighter 0 is placed by each case as
// the move of its pass has just left it.
struct StageFixture : ::testing::Test {
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    MatchLocals M;
    // Bound to a record inside *G, so G has to be declared first. Build refills the same GameState
    // in place; putting a new object into G would leave this reference dangling.
    PlayerRecord& F = G->Players[0];

    // Called again for each table row, so that flash timers, MatchLocals and wall positions from
    // the row before cannot leak into the next one. Play mode 1 is the default; the jump test
    // needs mode 0 to see a request.
    void Build(uint8_t layout, uint8_t playMode = 1) {
        SetRunningMatch(*G, layout, playMode);
        M = MatchLocals{};
        F.SpawnTimer = 0;
        // 255 in both fields means that no edge has been found. The look-ahead tests rely on it to
        // tell an untouched field from a real result.
        F.NearEdge = 255;
        F.NearEdgeDist = 255;
    }
};

// Layout 0's floor runs from x 50 to 250 with its top at y 150, so a fighter stands on it at y
// 142. Contact is worked out within the frame: from y 140 the bottom is at 148 and needs 2 of the
// 3 units of vy, so vx -3 has carried x from 52 to 50 by then, and the end itself still counts.
TEST_F(StageFixture, LandingOnFloors) {
    struct Case {
        const char* name;
        uint8_t countdown;
        float x, y, vx, vy;
        bool lands;
    } cases[] = {
        {"falling onto the floor", 0, 100, 140, 0, 3, true},
        {"drifting onto its end", 0, 52, 140, -3, 3, true},   // contact x 50
        {"jumping up through it", 0, 100, 150, 0, -3, false},
        {"past the end though the disc overlaps", 0, 45, 140, 0, 3, false},
        {"bottom already below the top", 0, 100, 143.5f, 0, 1, false},
        {"bottom exactly at the top before the move", 0, 100, 143, 0, 1, true},
        {"at the start signal", 100, 100, 140, 0, 3, true},
        {"during the countdown", 101, 100, 140, 0, 3, false},
    };
    for (const Case& c : cases) {
        Build(0);
        G->StartCountdown = c.countdown;
        PlaceFighter(F, c.x, c.y, c.vx, c.vy);
        RunStagePass(*G, M, 0);
        if (c.lands) {
            EXPECT_EQ(F.Ground, 1) << c.name;
            EXPECT_EQ(F.VY, 0) << c.name;
            // Landing stops the fall but leaves y alone, here at 140, which is 2 above the
            // standing height.
            EXPECT_EQ(F.Y, c.y) << c.name << ": the next pass pins it";
            EXPECT_EQ(G->WallImpacts[0].SegmentIndex, 0) << c.name;
            EXPECT_EQ(G->WallImpacts[0].FlashTimer, 40) << c.name;
            // The impact keeps the falling speed from before VY was cleared, so it has to be
            // recorded before the speed is zeroed.
            EXPECT_EQ(G->WallImpacts[0].ImpactSpeed, c.vy) << c.name;
        } else {
            EXPECT_EQ(F.Ground, 0) << c.name;
            EXPECT_EQ(F.VY, c.vy) << c.name;
            EXPECT_EQ(G->WallImpacts[0].FlashTimer, 0) << c.name;
        }
    }
}

TEST_F(StageFixture, FloorBelowTheNextPosition) {
    // The test looks at x + vx and takes both ends of the floor as outside: 49 + 2 = 51 counts,
    // while 49 + 1 = 50 and 249 + 1 = 250 do not. The height limit is inclusive, as y 142 puts the
    // bottom exactly on the top at 150.
    struct Case {
        float x, y, vx;
        uint8_t expected;
    } cases[] = {{100, 142, 0, 1}, {49, 100, 2, 1}, {49, 100, 1, 0}, {249, 100, 1, 0},
                 {100, 142.5f, 0, 0}, {100, 0, 0, 1}};
    for (const Case& c : cases) {
        Build(0);
        PlaceFighter(F, c.x, c.y, c.vx, 0);
        RunStagePass(*G, M, 0);
        EXPECT_EQ(F.FloorBelow, c.expected) << c.x << "," << c.y << " vx " << c.vx;
    }
}

// Layout 3's wall 1 stands at x 50 from y 100 to 119.
TEST_F(StageFixture, WallSides) {
    // Up to speed 8 the fighter is set 8.1 from the wall, so 50 - 8.1 = 41.9. Above 8 the depth is
    // mirrored: at x 49 the right edge is at 57, 7 too deep, which gives 50 - 8 - 7 = 35.
    struct Case {
        const char* name;
        float x, vx, expectX, expectVX;
    } cases[] = {
        {"right at 3: back out 8.1 short of the wall", 45, 3, 41.9f, -3},
        {"right at 9: mirrored out by the depth entered", 49, 9, 35, -9},
        {"right at exactly 8 is not mirrored", 48, 8, 41.9f, -8},
        {"left at 3", 55, -3, 58.1f, 3},
        {"left at 9", 51, -9, 65, 9},
        {"right, centre already past the wall", 52, 1, 52, 1},
        {"left, edge not yet at the wall", 59, -3, 59, -3},
    };
    for (const Case& c : cases) {
        Build(3);
        PlaceFighter(F, c.x, 110, c.vx, 0);
        RunStagePass(*G, M, 0);
        EXPECT_FLOAT_EQ(F.X, c.expectX) << c.name;
        EXPECT_EQ(F.VX, c.expectVX) << c.name;
        // A strike reverses vx, and no row has vx 0, so a changed speed is enough to tell the
        // struck rows from the others.
        const bool struck = c.vx != c.expectVX;
        EXPECT_EQ(F.WallContact, struck ? 1 : 0) << c.name;
        EXPECT_EQ(M.WallStruck, struck ? 1 : 0) << c.name;
        if (struck) {
            EXPECT_EQ(G->WallImpacts[0].SegmentIndex, 1) << c.name;
            EXPECT_EQ(G->WallImpacts[0].FlashTimer, 40) << c.name;
            // -|VX| after a left strike and -VX after a right one: the speed it came in with.
            EXPECT_EQ(G->WallImpacts[0].ImpactSpeed, c.vx) << c.name;
        }
        EXPECT_EQ(G->Segments[1].Left, 50) << "a fixed wall does not move";
    }
}

TEST_F(StageFixture, WallSideNeedsTheContactHeight) {
    // The right side takes both height limits inclusive, the left side neither.
    struct Case {
        // The limits are the wall's top less the radius, 100 - 8 = 92, and its top plus its
        // height, 120. In the row with y 91 and vy 1 the right edge is 3 past the wall at speed 3,
        // one full frame back, so contact was at y 90 and misses; stepping forward instead would
        // give 92 and a strike.
        float x, y, vx, vy;
        bool struck;
    } cases[] = {{45, 110, 3, 0, true},   {45, 92, 3, 0, true},    {55, 92, -3, 0, false},
                 {45, 120, 3, 0, true},   {55, 120, -3, 0, false}, {55, 119.5f, -3, 0, true},
                 {45, 120.5f, 3, 0, false}, {45, 91.5f, 3, 0, false},
                 {45, 91, 3, 1, false},   {45, 95, 3, -1, true}};  // contact y one frame-share back
    for (const Case& c : cases) {
        Build(3);
        PlaceFighter(F, c.x, c.y, c.vx, c.vy);
        RunStagePass(*G, M, 0);
        EXPECT_EQ(F.WallContact, c.struck ? 1 : 0) << "x " << c.x << " y " << c.y << " vx " << c.vx << " vy " << c.vy;
    }
}

TEST_F(StageFixture, ClosedStageSideWallsMeetTheUnwrappedCentre) {
    // The side walls stand at x -5 and 305, and the field wraps over a width of 316, so -8 and 308
    // are the same place. With vx 4 the centre came from 304, left of the wall, and is struck;
    // with vx 3 it came from exactly 305 and is not.
    struct Case {
        uint8_t layout;
        float x, vx, expectX, expectVX;
    } cases[] = {
        {1, 307.6f, 3, 296.9f, -3},  // the wrapped x would be -8 and miss the wall at 305
        {1, -8, 4, 296.9f, -4},      // crossed to -8 this frame: counted as 308
        {1, -8, 3, -8, 3},           // 308 - 3 is not left of the wall
        {1, -2, -3, 3.1f, 3},
        {1, 300, 4, 296.9f, -4},
        {0, 307.6f, 3, 307.6f, 3},   // the open layout has no such walls
    };
    for (const Case& c : cases) {
        Build(c.layout);
        PlaceFighter(F, c.x, 50, c.vx, 0);
        RunStagePass(*G, M, 0);
        EXPECT_FLOAT_EQ(F.X, c.expectX) << "layout " << int(c.layout) << " x " << c.x;
        EXPECT_EQ(F.VX, c.expectVX) << "layout " << int(c.layout) << " x " << c.x;
    }
}

TEST_F(StageFixture, ComputerJumpsOverAWallThatStoppedIt) {
    // A request needs play mode 0, a fighter on the ground and a slow approach: speed 2 asks for a
    // jump, speed 3 does not. The wall contact itself happens in all four rows, so only the
    // request tells them apart.
    struct Case {
        uint8_t playMode;
        float vx;
        uint8_t ground;
        uint8_t request;
    } cases[] = {{0, 2, 1, 1}, {0, 3, 1, 0}, {0, 2, 0, 0}, {1, 2, 1, 0}};
    for (const Case& c : cases) {
        Build(3, c.playMode);
        PlayerRecord& com = G->Players[1];
        PlaceFighter(com, 45, 110, c.vx, 0, c.ground);
        RunStagePass(*G, M, 1);
        EXPECT_EQ(com.WallContact, 1);
        EXPECT_EQ(M.JumpRequest[1], c.request) << "mode " << int(c.playMode) << " vx " << c.vx;
        EXPECT_EQ(M.JumpRequest[0], 0);
    }
}

// Layout 7's wall 3 (x 150, y 50 to 99) is pushable.
TEST_F(StageFixture, PushedWallsSlideDecayAndWrap) {
    Build(7);
    PlaceFighter(F, 145, 70, 4, 0);
    RunStagePass(*G, M, 0);
    EXPECT_EQ(F.VX, -4);
    EXPECT_EQ(G->Segments[3].SlideSpeed, 2) << "half the speed, away from the fighter";
    EXPECT_EQ(G->Segments[3].Left, 150) << "it moves from the next pass on";
    // Moves the fighter well clear of the wall, so that the second pass shows the slide alone and
    // not another push.
    PlaceFighter(F, 100, 0, 0, 0);
    RunStagePass(*G, M, 0);
    EXPECT_FLOAT_EQ(G->Segments[3].SlideSpeed, 1.925f);
    // The speed decays by 0.075 before the wall moves: 150 + 1.925 = 151.925, and Left, a whole
    // number, rounds to 152.
    EXPECT_EQ(G->Segments[3].Left, 152);

    // Wrapping sets the wall to the opposite limit and drops the overshoot: 307 + 2.925 is past
    // 308 and gives exactly -8, not -6. A speed smaller than one decay step stops at 0 instead of
    // changing sign.
    struct Case {
        uint8_t layout;
        int16_t left;
        float slide;
        int16_t expectLeft;
        float expectSlide;
    } cases[] = {
        {7, 307, 3, -8, 2.925f}, {7, -6, -3, 308, -2.925f}, {7, 150, 0.05f, 150, 0},
        {7, 150, -0.05f, 150, 0}, {7, 150, -1, 149, -0.925f},
    };
    for (const Case& c : cases) {
        Build(c.layout);
        G->Segments[3].Left = c.left;
        G->Segments[3].SlideSpeed = c.slide;
        G->StartCountdown = 200;  // walls move during the countdown too
        PlaceFighter(F, 100, 300, 0, 0);
        RunStagePass(*G, M, 0);
        EXPECT_EQ(G->Segments[3].Left, c.expectLeft) << c.left << " at " << c.slide;
        EXPECT_FLOAT_EQ(G->Segments[3].SlideSpeed, c.expectSlide) << c.left << " at " << c.slide;
    }
}

// Each fighter has its own stage pass in a frame and each pass moves the walls, so a frame with
// two fighters applies the slide and its decay twice. Left is rounded after each step, so the
// order of decay, move and rounding shows in the result.
TEST_F(StageFixture, PushedWallDecaysTwicePerFrame) {
    Build(7);
    G->Segments[3].SlideSpeed = 3;
    G->StartCountdown = 200;
    PlaceFighter(G->Players[0], 100, 300, 0, 0);
    PlaceFighter(G->Players[1], 200, 300, 0, 0);
    SimulateMatchFrame(*G, M);
    EXPECT_FLOAT_EQ(G->Segments[3].SlideSpeed, 2.85f);
    EXPECT_EQ(G->Segments[3].Left, 156);  // 152.925 rounds to 153, then 155.85 to 156
}

// Layout 3's wall 1: x 50, top 100, height 20.
TEST_F(StageFixture, WallEnds) {
    // Glancing over the top only clears vy. A fall onto the end keeps vy and shifts x by 1.5 away
    // from the wall's x: 51 becomes 52.5 and 49.5 becomes 48. At x 58.5 the centre is 8.5 away,
    // more than the radius, so nothing happens.
    struct Case {
        const char* name;
        uint8_t countdown;
        float x, y, vx, vy, expectX, expectVY;
    } cases[] = {
        {"glancing over the top end", 0, 52, 92.5f, 3, 1, 52, 0},
        {"glancing during the countdown", 200, 52, 92.5f, 3, 1, 52, 0},
        {"falling onto it, right of its x: pushed right", 0, 51, 98, 0.5f, 4, 52.5f, 4},
        {"falling onto it, left of its x: pushed left", 0, 49.5f, 98, 0.5f, 4, 48, 4},
        {"a slow fall is left alone", 0, 51, 98, 0.2f, 0.4f, 51, 0.4f},
        {"not over the wall's x", 0, 58.5f, 98, 0, 4, 58.5f, 4},
    };
    for (const Case& c : cases) {
        Build(3);
        G->StartCountdown = c.countdown;
        PlaceFighter(F, c.x, c.y, c.vx, c.vy);
        RunStagePass(*G, M, 0);
        EXPECT_FLOAT_EQ(F.X, c.expectX) << c.name;
        EXPECT_FLOAT_EQ(F.VY, c.expectVY) << c.name;
    }
}

TEST_F(StageFixture, NoWallEndsAfterAWallSideStrike) {
    Build(3);
    // Strikes wall 1 and would glance over wall 3's top end (x 100, top 10) in the same pass.
    PlaceFighter(F, 45, 110, 3, 0);
    RunStagePass(*G, M, 0);
    ASSERT_EQ(M.WallStruck, 1);
    // This placement crosses wall 3's top end, which would clear vy if the flag from the first
    // pass were not still set.
    PlaceFighter(F, 100, 3, 3, 1);
    RunStagePass(*G, M, 0);
    EXPECT_EQ(F.VY, 1) << "WallStruck holds for the rest of the pass";
    // RunStagePass does not clear this flag itself, so the caller has to do so before the next
    // fighter's or frame's pass. The fighter has not moved since, so the same placement now
    // glances and loses its vy.
    M.WallStruck = 0;
    RunStagePass(*G, M, 0);
    EXPECT_EQ(F.VY, 0);
}

TEST_F(StageFixture, LookAheadStandingAtX75OnLayout0) {
    Build(0);
    PlaceFighter(F, 75, 142, 0, 0, 1);
    // A value the look-ahead must overwrite, so that a skipped write cannot pass for a result.
    F.NearEdgeDX = -3;
    RunStagePass(*G, M, 0);
    EXPECT_EQ(M.Drift, 0);
    EXPECT_EQ(F.LandingForecast, 1);
    EXPECT_EQ(F.NearEdge, 0);
    // NearEdgeDist is the end's x minus the expected landing x, here 50 - 75. NearEdgeDX measures
    // to the middle of the floor instead, 150 - 75 = 75.
    EXPECT_EQ(F.NearEdgeDist, -25);
    EXPECT_EQ(F.NearEdgeDX, 75);
    EXPECT_EQ(F.FloorBelow, 1);
}

// Drift is the sideways distance until landing. From y 100 with vx -2 the frame count gives 37 x
// -2 = -74, and falling at 2 already cuts it to 17 x -2 = -34. Forecast 1 is a landing on the
// floor, 2 a start beyond one end with a landing beyond the other, and 0 a miss. In the far-off
// row 100 - 907.5 = -807.5; three field widths of 316 bring that to about 140, from which -90 and
// 10 are measured.
TEST_F(StageFixture, LookAheadCases) {
    struct Case {
        const char* name;
        uint8_t layout;
        float x, y, vx, vy;
        uint8_t ground, collided, strength;
        float drift;
        uint8_t forecast, nearEdge;
        float nearEdgeDist, nearEdgeDX;
    } cases[] = {
        {"over a lower floor while standing: 3 is final", 5, 75, 92, 0, 0, 2, 0, 0, 0, 3, 2, -25, 0},
        {"coming down past the left end of the floor", 2, 120, 100, -2, 0, 0, 0, 0, -74, 2, 0, 4, 34},
        {"starting left of floor 0, overshooting it", 2, 40, 100, 2, 0, 0, 0, 0, 74, 2, 1, -4, -34},
        {"moving right from above floor 0 is no overshoot", 2, 60, 100, 2, 0, 0, 0, 0, 74, 0, 1, -24, -54},
        {"strength 2 after a touch: crude drift to the right", 0, 100, 100, -2, 0, 0, 1, 2, 12, 1, 0, -62, 38},
        {"strength 1 falling fast counts frames", 0, 100, 100, -2, 2, 0, 1, 1, -34, 1, 0, -16, 84},
        {"strength 1 rising uses the crude formula", 0, 100, 100, -2, 1, 0, 1, 1, 12, 1, 0, -62, 38},
        {"strength 2 before any touch counts frames", 0, 100, 100, -2, 0, 0, 0, 2, -74, 0, 0, 24, 124},
        {"far up and moving left: a landing far off the field stays off it", 0, 100, -300, -7.5f, 0, 0, 0, 0,
         -907.5f, 0, 0, -90, 10},
        {"closed layout, landing left of -8: the left end of floor 0", 4, 32, 100, -3, 0, 0, 0, 0, -111, 1, 0, 74,
         124},
    };
    for (const Case& c : cases) {
        Build(c.layout);
        PlayerRecord& f = G->Players[0];
        PlaceFighter(f, c.x, c.y, c.vx, c.vy, c.ground);
        f.HasCollided = c.collided;
        f.ComStrength = c.strength;
        // Runs the look-ahead alone, floor by floor in segment order, so that no other part of the
        // pass touches the fighter. The order matters, since Drift is overwritten by each floor
        // while a forecast of 3 has to survive the later ones.
        for (uint8_t s = 0; s < G->SegmentCount; ++s)
            if (G->Segments[s].Height == 1) LookAheadOnFloor(*G, M, 0, s);
        EXPECT_FLOAT_EQ(M.Drift, c.drift) << c.name << ": drift of the last floor";
        EXPECT_EQ(f.LandingForecast, c.forecast) << c.name;
        EXPECT_EQ(f.NearEdge, c.nearEdge) << c.name;
        EXPECT_EQ(f.NearEdgeDist, c.nearEdgeDist) << c.name;
        EXPECT_EQ(f.NearEdgeDX, c.nearEdgeDX) << c.name;
    }
}

// At y 200 the fighter is already under the floor at 150; in the second row the floor is below it,
// but a countdown above 100 keeps the look-ahead off.
TEST_F(StageFixture, LookAheadWithNoFloorBelowOrDuringTheCountdown) {
    struct Case {
        uint8_t countdown;
        float y;
    } cases[] = {{0, 200}, {101, 100}};
    for (const Case& c : cases) {
        Build(0);
        PlaceFighter(F, 100, c.y, 1, 1);
        G->StartCountdown = c.countdown;
        // NearEdgeDX has no "none" value and simply keeps its old number, so it means something
        // only while NearEdge is not 255.
        F.NearEdgeDX = 42;
        RunStagePass(*G, M, 0);
        EXPECT_EQ(F.NearEdge, 255);
        EXPECT_EQ(F.NearEdgeDist, 255);
        EXPECT_EQ(F.LandingForecast, 0);
        EXPECT_EQ(F.FloorBelow, 0);
        EXPECT_EQ(F.NearEdgeDX, 42) << "kept";
    }
}

TEST_F(StageFixture, FallPenaltiesAndReentry) {
    // The penalty is three quarters of the points, at most 2000, with halves rounded to even: 4000
    // would lose 3000 but is held at 2000, 2666 gives 1999.5 and so 2000, 2 gives 1.5 and so 2,
    // and 6 gives 4.5 and so 4.
    struct Case {
        int32_t points, expectDelta, expectPoints;
    } cases[] = {{0, 0, 0}, {1000, -750, 250}, {4000, -2000, 2000}, {2666, -2000, 666}, {2, -2, 0}, {6, -4, 2}};
    for (const Case& c : cases) {
        Build(0);
        PlayerRecord& f = G->Players[1];
        PlaceFighter(f, 130, 321, -2, 5);
        f.Points = c.points;
        f.Stocks = 3;
        f.HoldFrames = 12;
        f.HasCollided = 1;
        f.Action = 4;
        f.PrevAction = 1;
        RunFallOutTest(*G, 1);
        EXPECT_EQ(f.PointsDelta, c.expectDelta) << c.points;
        EXPECT_EQ(f.Points, c.expectPoints) << c.points;
        EXPECT_EQ(f.PointsDeltaTimer, 100);
        EXPECT_EQ(f.Stocks, 2);
        EXPECT_EQ(f.X, 225);
        EXPECT_EQ(f.Y, 142);
        // All ten trail points move to the entry place; an old one left behind would draw an
        // afterimage where the fighter fell.
        for (int k = 0; k < 10; ++k) EXPECT_EQ(f.TrailX[k], 225);
        EXPECT_EQ(f.VX, 0);
        EXPECT_EQ(f.VY, 0);
        EXPECT_EQ(f.DashTimer, 300);
        EXPECT_EQ(f.HoldFrames, 0);
        EXPECT_EQ(f.Ground, 1);
        EXPECT_EQ(f.SpawnTimer, 100);
        EXPECT_EQ(f.HasCollided, 0);
        EXPECT_EQ(f.Action, 0);
        EXPECT_EQ(f.PrevAction, 0);
        EXPECT_EQ(G->WallImpacts[1].SegmentIndex, 0);
        EXPECT_EQ(G->WallImpacts[1].ImpactSpeed, 50);
        EXPECT_EQ(G->WallImpacts[1].FlashTimer, 40);
        // Circles 20 to 29 belong to fighter 1 and 10 to 19 to fighter 0, so the check of slot 10
        // below makes sure the other fighter's group stays unused.
        for (int s = 20; s <= 29; ++s) {
            EXPECT_EQ(G->ImpactCircles[s].CenterX, 225);
            EXPECT_EQ(G->ImpactCircles[s].Life, 20);
            EXPECT_EQ(G->ImpactCircles[s].Owner, 1);
        }
        EXPECT_EQ(G->ImpactCircles[10].Life, 0);
    }
}

TEST_F(StageFixture, WhenTheFallOutTestFires) {
    // The depth of 320 is inclusive. Countdown 100 exactly brings a fighter in from any height and
    // costs a stock as well, so 6 stocks become 5 at the start, but the points display timer stays
    // at 0. Above 100 even a fighter far below is left alone.
    struct Case {
        const char* name;
        uint8_t countdown;
        float y;
        bool fires;
        uint8_t deltaTimer;
    } cases[] = {
        {"fallen out", 0, 320, true, 100}, {"just above the depth", 0, 319.9f, false, 0},
        {"start signal anywhere", 100, 0, true, 0}, {"countdown 101", 101, 400, false, 0},
        {"countdown 99", 99, 400, true, 100},
    };
    for (const Case& c : cases) {
        Build(0);
        G->StartCountdown = c.countdown;
        PlaceFighter(F, 10, c.y, 0, 0);
        F.Stocks = 6;
        RunFallOutTest(*G, 0);
        EXPECT_EQ(F.Stocks, c.fires ? 5 : 6) << c.name;
        EXPECT_EQ(F.PointsDeltaTimer, c.deltaTimer) << c.name;
    }
}

TEST_F(StageFixture, LastStockLeavesTheFighterWhereItFell) {
    Build(0);
    PlaceFighter(F, 10, 325, 1, 6);
    F.Stocks = 1;
    RunFallOutTest(*G, 0);
    EXPECT_EQ(F.Stocks, 0);
    EXPECT_EQ(F.X, 10);
    EXPECT_EQ(F.Y, 325);
    EXPECT_EQ(F.TrailX[0], -10);
    // The rings still appear with no stock left, centred where the fighter fell and not at an
    // entry place.
    EXPECT_EQ(G->ImpactCircles[10].CenterY, 325);
    // With no stocks left the fighter stays below the depth, so the test meets it again on later
    // frames and must not count down any further.
    F.Y = 330;
    RunFallOutTest(*G, 0);
    EXPECT_EQ(F.Stocks, 0) << "does not wrap below 0";
}

}  // namespace
