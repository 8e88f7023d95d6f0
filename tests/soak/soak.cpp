// Soak run: long computer and mashed-key play over every layout, pattern, strength and mode,
// plus whole games through the screens with random keys and menu clicks. Checks the state
// after every frame; built with sanitizers by scripts/soak.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "game/flow.h"
#include "game/form.h"
#include "state/game_state.h"
#include "game/match.h"
#include "game/platform/headless.h"
#include "state/random.h"
#include "game/script.h"
#include "physics/field.h"
#include "stages/stages.h"

namespace {

// The wrap keeps a centre in WrapLeft..WrapRight, but the same frame goes on after it: the
// fighter collision separates twice, each time moving a fighter up to 16 across, and fighters
// that share an x (both wrapped to the same edge) both bear 270 and go the same way, 32 in
// all; a wall's end before it may push a fighter out by a frame's move and one more pixel.
constexpr double WrapOverreach = 2 * (2 * FighterRadius) + 7.5 + 1 + 0.5;

bool Finite(float v) { return std::isfinite(v); }

// Empty when the state is sane, else what is wrong.
std::string CheckState(const GameState& g) {
    for (int p = 0; p < 2; ++p) {
        const PlayerRecord& f = g.Players[p];
        std::string who = "fighter " + std::to_string(p) + ": ";
        if (!Finite(f.X) || !Finite(f.Y) || !Finite(f.VX) || !Finite(f.VY)) return who + "position or speed not finite";
        if (!Finite(f.Bearing) || !Finite(f.Speed) || !Finite(f.NearEdgeDist) || !Finite(f.NearEdgeDX))
            return who + "bearing, speed or look-ahead not finite";
        for (int k = 0; k < 10; ++k)
            if (!Finite(f.TrailX[k]) || !Finite(f.TrailY[k])) return who + "trail not finite";
        if (f.Points < 0) return who + "Points below 0";
        if (f.Bearing < 0 || f.Bearing > 359 || f.Bearing != std::floor(f.Bearing)) return who + "Bearing out of 0..359";
        if (f.X < WrapLeft - WrapOverreach || f.X > WrapRight + WrapOverreach) return who + "X far outside the wrap range";
        if (f.HoldFrames > 40) return who + "HoldFrames above 40";
        if (f.LandingForecast > 3) return who + "LandingForecast above 3";
        if (f.DashTimer < 0 || f.DashTimer > 400) return who + "DashTimer out of 0..400";
        if (f.SpawnTimer < 0 || f.SpawnTimer > 100) return who + "SpawnTimer out of 0..100";
        if (f.PointsDeltaTimer > 100) return who + "PointsDeltaTimer above 100";
        if (f.Ground > g.SegmentCount) return who + "Ground names no segment";
        if (f.ComPattern > 2 || f.ComStrength > 2) return who + "computer settings out of range";
    }
    if (g.SegmentCount < 1 || g.SegmentCount > MaxSegments) return "SegmentCount out of range";
    for (int s = 0; s < g.SegmentCount; ++s)
        if (!Finite(g.Segments[s].SlideSpeed)) return "SlideSpeed not finite";
    for (const ImpactCircle& c : g.ImpactCircles) {
        if (c.Life > 20 || c.Owner > 1) return "impact circle out of range";
        if (!Finite(c.CenterX) || !Finite(c.CenterY) || !Finite(c.Power) || !Finite(c.Heading)) return "impact circle not finite";
    }
    for (const WallImpact& w : g.WallImpacts)
        if (w.FlashTimer > 40 || !Finite(w.ImpactSpeed) || w.SegmentIndex >= MaxSegments) return "wall impact out of range";
    if (g.FramesLeft < 0 || g.StartCountdown > 220) return "match clock out of range";
    return {};
}

// Pure simulation: every layout, pattern, strength and mode, keys mashed where people play.
uint64_t SoakSimulation(uint64_t frames, uint64_t seed) {
    std::mt19937_64 mash(seed);
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    SeedRandom(*g, seed);
    uint64_t done = 0, matches = 0;
    while (done < frames) {
        const uint64_t k = matches++;
        g->StageLayout = static_cast<uint8_t>(k % LayoutCount);
        g->Players[0].ComPattern = static_cast<uint8_t>((k / 9) % 3);
        g->Players[1].ComPattern = static_cast<uint8_t>((k / 27) % 3);
        g->Players[0].ComStrength = static_cast<uint8_t>((k / 81) % 3);
        g->Players[1].ComStrength = static_cast<uint8_t>((k / 243) % 3);
        g->GameMode = static_cast<uint8_t>((k / 3) % 3);
        g->StageNumber = static_cast<uint8_t>(1 + (k / 7) % 14);
        g->ComDrivesBoth = k % 4 == 0;
        g->PlayMode = k % 4 == 1;
        g->TimeLimit = static_cast<int16_t>(10 * (1 + k % 30));
        g->StockSetting = static_cast<uint8_t>(2 + k % 20);
        SetUpMatch(*g);
        MatchLocals m;
        do {
            CountDownMatchClock(*g);
            if (!IsComDriven(*g, 0)) g->Players[0].Action = static_cast<uint8_t>(mash() % 6);
            if (!IsComDriven(*g, 1)) g->Players[1].Action = static_cast<uint8_t>(mash() % 6);
            SimulateMatchFrame(*g, m);
            ++done;
            if (std::string why = CheckState(*g); !why.empty()) {
                std::fprintf(stderr, "soak: frame %llu of match %llu (layout %d): %s\n",
                             static_cast<unsigned long long>(done), static_cast<unsigned long long>(k),
                             g->StageLayout, why.c_str());
                std::exit(1);
            }
        } while (MatchGoesOn(*g) && done < frames);
    }
    return matches;
}

// Whole games through the screens: random keys and menu clicks on a virtual clock.
void SoakScreens(uint32_t waits, uint64_t seed, const std::string& scoresPath) {
    // The whole input is written out as script text first and then played, one line per event, led
    // by the wait at which it happens. Down and up are drawn apart, so a key may be held long,
    // pressed twice or released without a press.
    std::mt19937_64 mash(seed);
    const char* keys[] = {"z", "c", "x", "period", "oem102", "slash", "space", "shift", "enter",
                          "left", "up", "right", "down", "escape"};
    const char* items[] = {"gotitle", "shadow", "circle", "wall"};
    std::ostringstream text;
    for (uint32_t wait = 1; wait <= waits; ++wait) {
        if (mash() % 3 == 0) text << wait << " down " << keys[mash() % 7 + (mash() % 2 ? 7 : 0)] << "\n";
        if (mash() % 3 == 0) text << wait << " up " << keys[mash() % 14] << "\n";
        if (mash() % 2000 == 0) text << wait << " menu " << items[mash() % 4] << "\n";
    }
    Script script;
    std::string error;
    if (!ParseScript(text.str(), script, error)) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        std::exit(1);
    }
    // Made before the form, which keeps pointers to the platform and the script, so that both are
    // destroyed after it.
    HeadlessPlatform os;
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    InitForm(*w, &os, nullptr);
    w->Host.Scores.Path = scoresPath;
    w->Host.Playback = &script;
    // The script holds no close or end entry, so the run relies on this flag to finish.
    w->Host.EndWhenPlaybackEnds = true;
    StartOptions start;
    start.Seed = seed;
    RunGame(*g, *w, StartUp(*g, *w, start));
    std::printf("screens: %u waits played\n", w->Host.WaitCount);
}

}  // namespace

// Options come in pairs of name and value. An unknown name is skipped with its value, a lone last
// argument is ignored, and a count or seed that is no number reads as 0.
int main(int argc, char** argv) {
    uint64_t frames = 1'000'000;
    uint32_t waits = 60'000;
    uint64_t seed = 1;
    std::string scores = "soak-hiscr.hsc";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frames = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--waits")) waits = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--scores")) scores = argv[i + 1];
    }
    uint64_t matches = SoakSimulation(frames, seed);
    // Reached only when no check failed, since SoakSimulation ends the process with status 1 at
    // the first bad state.
    std::printf("simulation: %llu frames in %llu matches, every state sane\n",
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(matches));
    SoakScreens(waits, seed, scores);
    return 0;
}
