// The state as bytes: what the host sends and what the desync checks hash.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/match.h"
#include "state/random.h"
#include "online/state_bytes.h"
#include "support/test_support.h"

namespace {

// Random actions drive a match on each of the nine layouts, and every 50th frame, frame 0
// included, is encoded, decoded and encoded again. The fixed seed 5 and the plain % on the
// generator's raw output make a failure repeat on the next run.
TEST(StateBytes, MashedMatchesOnEveryLayoutSurviveTheTrip) {
    std::mt19937 mash(5);
    auto g = std::make_unique<GameState>();
    auto back = std::make_unique<GameState>();
    for (uint8_t layout = 0; layout < 9; ++layout) {
        SetRunningMatch(*g, layout, 1);
        SeedRandom(*g, layout);
        g->FramesLeft = 6000;
        MatchLocals m;
        int checked = 0;
        for (int frame = 0; frame < 1500 && MatchGoesOn(*g); ++frame) {
            CountDownMatchClock(*g);
            g->Players[0].Action = static_cast<uint8_t>(mash() % 6);
            g->Players[1].Action = static_cast<uint8_t>(mash() % 6);
            SimulateMatchFrame(*g, m);
            if (frame % 50) continue;
            std::vector<uint8_t> bytes = EncodeGameState(*g);
            *back = GameState{};
            ASSERT_TRUE(DecodeGameState(bytes.data(), bytes.size(), *back)) << "layout " << int(layout) << " frame " << frame;
            // Equality is judged on the encoded bytes, so a value the decoder loses shows up here
            // without comparing field by field.
            EXPECT_EQ(EncodeGameState(*back), bytes);
            EXPECT_EQ(HashGameState(*back), HashGameState(*g));
            ++checked;
        }
        // The tenth check falls on frame 450, so a match that ends sooner fails here instead of
        // passing with little tested.
        EXPECT_GE(checked, 10) << "layout " << int(layout);
    }
}

TEST(StateBytes, TheHashSeesEveryFieldButTheClock) {
    auto g = std::make_unique<GameState>();
    SetRunningMatch(*g, 3);
    const uint64_t before = HashGameState(*g);
    auto changed = std::make_unique<GameState>(*g);
    changed->LastTick += 1000;
    EXPECT_EQ(HashGameState(*changed), before);
    const std::vector<uint8_t> bytes = EncodeGameState(*g);
    // Flip each byte of the encoding in turn: every one of them counts.
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> flipped = bytes;
        // One bit changes in a fresh copy each time, so flips do not add up and a failure names
        // its byte.
        flipped[i] ^= 0x01;
        EXPECT_NE(HashBytes(flipped.data(), flipped.size()), before) << "byte " << i;
    }
}

TEST(StateBytes, ShortLongAndOutOfRangeStatesAreRefused) {
    auto g = std::make_unique<GameState>();
    SetRunningMatch(*g, 1);
    const std::vector<uint8_t> bytes = EncodeGameState(*g);
    auto target = std::make_unique<GameState>();
    // Layout 7 is a marker: the states offered below carry 1 or 9, so a decoder that wrote the
    // layout before refusing would be caught by the last check.
    target->StageLayout = 7;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeGameState(bytes.data(), bytes.size() - 1, *target));
    EXPECT_FALSE(DecodeGameState(longer.data(), longer.size(), *target));
    auto bad = std::make_unique<GameState>(*g);
    bad->StageLayout = 9;
    std::vector<uint8_t> badLayout = EncodeGameState(*bad);
    EXPECT_FALSE(DecodeGameState(badLayout.data(), badLayout.size(), *target));
    *bad = *g;
    // Ground 0 means no floor and floors count from 1, so this is the first number past the last
    // floor.
    bad->Players[1].Ground = static_cast<uint8_t>(g->SegmentCount + 1);
    std::vector<uint8_t> badGround = EncodeGameState(*bad);
    EXPECT_FALSE(DecodeGameState(badGround.data(), badGround.size(), *target));
    EXPECT_EQ(target->StageLayout, 7) << "a refused state changes nothing";
}

}  // namespace
