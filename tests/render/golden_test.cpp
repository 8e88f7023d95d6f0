// Whole frames of a scripted Single Game against kept pictures, looked at once by a person.
// After a deliberate change of the picture (or of the flow before the match, or of play),
// run this test with KORRIVAN_UPDATE_GOLDEN=1 to write the new pictures, and look at them.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/flow_helpers.h"
#include "support/test_support.h"

namespace {

// Font rasterisers differ a little in their antialiasing between versions: a few edge
// pixels may be off by a little, nothing may be off by much.
constexpr int ChannelTolerance = 48;
constexpr double ShareTolerance = 0.02;

struct Golden {
    const char* File;
    uint32_t Wait;
    const char* Shows;
};

// The match's first frame runs in wait 140, so wait 139 + n shows the match after n frames.
const Golden Frames[] = {
    {"ready.png", 209, "frame 70: \"Ready...\" over the stage, the banner's iris half open"},
    {"go.png", 289, "frame 150: the fighters under the two halves of \"GO!\" in a narrowing band"},
    {"rings.png", 409, "frame 270: player 1 re-entered, rings, floor ripples, labels, points"},
};

// Single Game from the title (down to its item, Space), the setup's two pages (Space
// held), then player 1 walks right off the floor and re-enters; a shot at each frame kept.
std::string GoldenScript() {
    std::vector<std::pair<uint32_t, std::string>> events = {
        {1, "down down"}, {29, "up down"}, {30, "down space"}, {31, "up space"},
        {74, "down space"}, {120, "up space"}, {360, "down c"}, {372, "up c"},
    };
    for (const Golden& f : Frames) events.push_back({f.Wait, std::string("shot ") + f.File});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s = "seed 7\n";
    for (const auto& [wait, event] : events) s += std::to_string(wait) + " " + event + "\n";
    return s;
}

std::vector<unsigned char> LoadRgb(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (data == nullptr || w != SurfaceWidth || h != SurfaceHeight) {
        if (data) stbi_image_free(data);
        return {};
    }
    std::vector<unsigned char> rgb(data, data + w * h * 3);
    stbi_image_free(data);
    return rgb;
}

TEST(GoldenFrames, ScriptedMatchLooksAsKept) {
    const std::string dir = MakeTempDir("shots");
    HeadlessGame game;
    game.W().Host.OutFolder = dir;
    game.Play(GoldenScript());

    const std::filesystem::path kept = std::filesystem::path(KORRIVAN_TEST_DATA) / "golden";
    const bool update = std::getenv("KORRIVAN_UPDATE_GOLDEN") != nullptr;
    for (const Golden& f : Frames) {
        const std::string shot = dir + "/" + f.File;
        if (update) {
            std::filesystem::create_directories(kept);
            std::filesystem::copy_file(shot, kept / f.File, std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        const auto actual = LoadRgb(shot);
        const auto expected = LoadRgb((kept / f.File).string());
        ASSERT_FALSE(actual.empty()) << "no shot " << shot;
        ASSERT_FALSE(expected.empty()) << "no kept picture " << (kept / f.File);
        int differing = 0, far = 0;
        for (size_t i = 0; i < actual.size(); i += 3) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(actual[i + c] - expected[i + c]));
            if (worst > 0) ++differing;
            if (worst > ChannelTolerance) ++far;
        }
        const int pixels = SurfaceWidth * SurfaceHeight;
        EXPECT_EQ(far, 0) << f.File << " (" << f.Shows << "): pixels off by more than " << ChannelTolerance
                          << "; the shot is " << shot;
        EXPECT_LE(differing, ShareTolerance * pixels) << f.File << " (" << f.Shows << "): " << differing
                                                      << " pixels differ; the shot is " << shot;
    }
}

TEST(GoldenFrames, MenuSwitchesActFromTheNextFrameAndRingsWaitWhileOff) {
    // Player 1 re-enters in frame 251 (wait 390); its rings then live for 20 drawn frames.
    FlowRun run("menu");
    run.Play({{1, "down down"}, {29, "up down"}, {30, "down space"}, {31, "up space"}, {74, "down space"},
              {120, "up space"}, {360, "down c"}, {372, "up c"}, {398, "menu circle"}, {398, "menu shadow"},
              {398, "menu wall"}, {404, "menu circle"}},
             {397, 398, 399, 404, 405});
    EXPECT_EQ(run.At(399)["DrawSettings"], 0);
    const long long drawn = run.At(397)["ImpactCircles"][10]["Life"];
    ASSERT_GT(drawn, 2) << "the rings must be alive for this check";
    EXPECT_EQ(run.At(398)["ImpactCircles"][10]["Life"], drawn - 1) << "aged in the last frame before the click";
    EXPECT_EQ(run.At(399)["ImpactCircles"][10]["Life"], drawn - 1);
    EXPECT_EQ(run.At(404)["ImpactCircles"][10]["Life"], drawn - 1) << "rings wait while switched off";
    EXPECT_EQ(run.At(405)["ImpactCircles"][10]["Life"], drawn - 2) << "and go on once switched on again";
    EXPECT_EQ(run.At(405)["DrawSettings"], 2);
}

}  // namespace
