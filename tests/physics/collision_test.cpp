/*
 * Places two fighters in a running match, resolves one collision between them and checks what it
 * leaves in the game state: velocities, positions, points, stun and impact circles. The fixture
 * turns two short body descriptions into full player records, and the tests then call
 * ResolveFighterCollision once per setup. Set starts the match state anew, so a test that needs a
 * wall contact, an entry timer or a countdown writes it after Set and before the collision. Most
 * tests run a table of cases and put the case name in each failure message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/game_state.h"
#include "physics/collision.h"
#include "support/test_support.h"

namespace {

struct Body {
    float x, y, vx, vy;
    uint8_t ground;
};

// Two fighters on layout 0 in a running match, both long past their entry.
struct CollisionFixture : ::testing::Test {
    // The two references below point into this state, so it must be declared before them and never
    // be replaced by another object; Set therefore rewrites it in place.
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    PlayerRecord& F0 = G->Players[0];
    PlayerRecord& F1 = G->Players[1];

    void Set(const Body& a, const Body& b) {
        SetRunningMatch(*G, 0);
        for (int p = 0; p < 2; ++p) {
            const Body& s = p == 0 ? a : b;
            PlayerRecord& f = G->Players[p];
            PlaceFighter(f, s.x, s.y, s.vx, s.vy, s.ground);
            // Speed is stored apart from the velocity, so it has to be filled in to agree with VX
            // and VY.
            f.Speed = std::sqrt(s.vx * s.vx + s.vy * s.vy);  // as the fighter pass leaves it
            f.SpawnTimer = 0;
            // Strengths 1 and 2 differ on purpose: the stun expected below is 20 for fighter 0 and
            // 30 for fighter 1, so using the wrong fighter's strength shows.
            f.ComStrength = static_cast<uint8_t>(p + 1);
        }
    }
};

TEST_F(CollisionFixture, KnockbackAndPoints) {
    struct Case {
        const char* name;
        Body a, b;
        // Velocities mix as a quarter of one's own plus three quarters of the other's: 7.5 against
        // -1.5 gives 1.875 - 1.125 = 0.75 and 5.625 - 0.375 = 5.25. Speed takes just three
        // quarters of the other's speed, 1.125 and 5.625, so it need not equal the new velocity's
        // length.
        float vx0, vx1, speed0, speed1;
        int victim;
        // The striker earns 200 points per unit of speed difference: 7.5 - 1.5 = 6 gives 1200.
        // Equal speeds give 0.
        int16_t delta;
    } cases[] = {
        // Keeps a quarter of its own speed, the other receives three quarters of it.
        {"a 6 pixel-per-frame ram on a standing fighter", {100, 142, 6, 0, 1}, {115, 142, 0, 0, 1},
         1.5f, 4.5f, 0, 4.5f, 1, 1200},
        {"the mirror ram", {115, 142, 0, 0, 1}, {100, 142, 6, 0, 1}, 4.5f, 1.5f, 4.5f, 0, 0, 1200},
        {"head-on at the same speed: the tie is fighter 0's", {100, 142, 3, 0, 1}, {115, 142, -3, 0, 1},
         -1.5f, 1.5f, 2.25f, 2.25f, 0, 0},
        {"faster ram scores the difference", {100, 142, 7.5f, 0, 1}, {115, 142, -1.5f, 0, 1},
         0.75f, 5.25f, 1.125f, 5.625f, 1, 1200},
        {"an impulse below 0.3 pays nothing", {100, 142, 0.2f, 0, 1}, {115, 142, 0, 0, 1},
         0.05f, 0.15f, 0, 0.15f, 1, 0},
    };
    for (const Case& c : cases) {
        Set(c.a, c.b);
        ResolveFighterCollision(*G);
        EXPECT_FLOAT_EQ(F0.VX, c.vx0) << c.name;
        EXPECT_FLOAT_EQ(F1.VX, c.vx1) << c.name;
        EXPECT_NEAR(F0.Speed, c.speed0, 1e-6) << c.name;
        EXPECT_NEAR(F1.Speed, c.speed1, 1e-6) << c.name;
        const PlayerRecord& victim = G->Players[c.victim];
        const PlayerRecord& striker = G->Players[1 - c.victim];
        EXPECT_EQ(striker.PointsDelta, c.delta) << c.name;
        EXPECT_EQ(striker.Points, c.delta) << c.name;
        // The timer is set even when the hit pays 0 points, as in the head-on and weak cases.
        EXPECT_EQ(striker.PointsDeltaTimer, 100) << c.name;
        EXPECT_EQ(victim.PointsDeltaTimer, 0) << c.name;
        EXPECT_EQ(victim.StunTimer, 10 + 10 * victim.ComStrength) << c.name;
        EXPECT_EQ(striker.StunTimer, 0) << c.name;
        EXPECT_EQ(F0.HasCollided, 1) << c.name;
        EXPECT_EQ(F1.HasCollided, 1) << c.name;
        // One hit fills a group of ten circles, slots 0 to 9; slot 10 begins the next group and
        // must stay unused.
        for (int k = 0; k <= 9; ++k) {
            EXPECT_EQ(G->ImpactCircles[k].Life, 20) << c.name;
            EXPECT_EQ(G->ImpactCircles[k].Owner, c.victim) << c.name;
            EXPECT_EQ(G->ImpactCircles[k].Heading, victim.Bearing) << c.name;
            EXPECT_FLOAT_EQ(G->ImpactCircles[k].Power, 2 * victim.Speed) << c.name;
        }
        EXPECT_EQ(G->ImpactCircles[10].Life, 0) << c.name;
    }
}

TEST_F(CollisionFixture, RamDetails) {
    Set({100, 142, 6, 0, 1}, {115, 142, 0, 0, 1});
    ResolveFighterCollision(*G);
    // Each is pushed by the whole overlap of 1, then they no longer overlap.
    EXPECT_FLOAT_EQ(F0.X, 99);
    EXPECT_FLOAT_EQ(F1.X, 116);
    EXPECT_FLOAT_EQ(F0.Y, 142);
    // The bearing points away from the other fighter, not along the motion: fighter 0 still moves
    // right at 1.5 but bears 270, to the left.
    EXPECT_EQ(F0.Bearing, 270);
    EXPECT_EQ(F1.Bearing, 90);
    EXPECT_EQ(F1.Ground, 1);
    // The circles start midway between the fighters, (100 + 115) / 2 = 107.5.
    EXPECT_FLOAT_EQ(G->ImpactCircles[0].CenterX, 107.5f);
    EXPECT_FLOAT_EQ(G->ImpactCircles[0].CenterY, 142);
    // Power is twice the victim's new speed, 2 * 4.5 = 9.
    EXPECT_FLOAT_EQ(G->ImpactCircles[0].Power, 9);
}

TEST_F(CollisionFixture, Separation) {
    struct Case {
        const char* name;
        Body a, b;
        uint8_t wall0, wall1;
        // Fighters touch at 16 apart. Side by side at 14 they overlap by 2 and each moves the full
        // 2, ending at 98 and 116; stacked at 12 they overlap by 4 and each moves 2, ending at 144
        // and 128.
        float x0, y0, x1, y1;
    } cases[] = {
        {"side by side", {100, 142, 0, 0, 1}, {114, 142, 0, 0, 1}, 0, 0, 98, 142, 116, 142},
        {"fighter 0 against a wall stays put", {100, 142, 0, 0, 1}, {114, 142, 0, 0, 1}, 1, 0, 100, 142, 116, 142},
        {"fighter 1 against a wall stays put", {100, 142, 0, 0, 1}, {114, 142, 0, 0, 1}, 0, 1, 98, 142, 114, 142},
        {"one above the other: half the overlap each", {100, 142, 0, 0, 1}, {100, 130, 0, 0, 0}, 0, 0,
         100, 144, 100, 128},
        // Both wrapped to the same edge in one frame: sharing an x, each bears 270 from the
        // other, so both go left, 16 in each of the two separations.
        {"sharing an x: both pushed the same way twice", {-8, 64, 0, 0, 0}, {-8, 64, 0, 0, 0}, 0, 0,
         -40, 64, -40, 64},
    };
    for (const Case& c : cases) {
        Set(c.a, c.b);
        F0.WallContact = c.wall0;
        F1.WallContact = c.wall1;
        ResolveFighterCollision(*G);
        EXPECT_NEAR(F0.X, c.x0, 1e-4) << c.name;
        EXPECT_NEAR(F0.Y, c.y0, 1e-4) << c.name;
        EXPECT_NEAR(F1.X, c.x1, 1e-4) << c.name;
        EXPECT_NEAR(F1.Y, c.y1, 1e-4) << c.name;
    }
}

// Y grows downward, so fighter 0 rises into fighter 1 from 8 below. Three quarters of -4 gives -3,
// and that upward speed clears Ground, which the level ram in RamDetails leaves at 1. The points
// are 200 * 4 = 800.
TEST_F(CollisionFixture, StruckFromBelowLeavesTheFloor) {
    Set({100, 150, 0, -4, 0}, {100, 142, 0, 0, 1});
    ResolveFighterCollision(*G);
    EXPECT_EQ(F1.Bearing, 0);
    EXPECT_FLOAT_EQ(F1.VY, -3);
    EXPECT_EQ(F1.Ground, 0);
    EXPECT_EQ(F0.PointsDelta, 800);
}

TEST_F(CollisionFixture, WhenFightersDoNotMeet) {
    struct Case {
        const char* name;
        float x1;
        // The entry timer counts down, and a fighter can be hit once it is at 50 or less; 51 on
        // either fighter is enough to prevent the collision.
        int16_t spawn0, spawn1;
        uint8_t countdown;
        bool meet;
    } cases[] = {
        {"16 apart touch", 116, 0, 0, 0, true},
        {"16.5 apart do not", 116.5f, 0, 0, 0, false},
        {"touching across the wrap does not count", 410, 0, 0, 0, false},
        {"fighter 0 entered 49 frames ago", 110, 51, 0, 0, false},
        {"fighter 1 entered 49 frames ago", 110, 0, 51, 0, false},
        {"50 frames after the entry", 110, 50, 50, 0, true},
        {"at the start signal", 110, 0, 0, 100, false},
        {"just after it", 110, 0, 0, 99, true},
    };
    for (const Case& c : cases) {
        // 100 and 410 stand for -5 and 305, 310 apart on the plain positions.
        const float x0 = c.x1 == 410 ? -5.0f : 100.0f;
        // The field repeats every 316, so these two are just 6 apart across the seam, close enough
        // to touch if the wrap counted.
        const float x1 = c.x1 == 410 ? 305.0f : c.x1;
        Set({x0, 142, 2, 0, 1}, {x1, 142, 0, 0, 1});
        F0.SpawnTimer = c.spawn0;
        F1.SpawnTimer = c.spawn1;
        G->StartCountdown = c.countdown;
        ResolveFighterCollision(*G);
        EXPECT_EQ(F0.HasCollided, c.meet ? 1 : 0) << c.name;
        EXPECT_EQ(F1.HasCollided, c.meet ? 1 : 0) << c.name;
        // A hit leaves fighter 0 a quarter of its 2, as the other stands still; without one its
        // velocity must be untouched.
        EXPECT_EQ(F0.VX, c.meet ? 0.5f : 2.0f) << c.name;
        EXPECT_EQ(G->ImpactCircles[0].Life, c.meet ? 20 : 0) << c.name;
    }
}

}  // namespace
