// Replays a script headless, composing every picture as a window does, and prints how many
// waits it played and in how many seconds (the best of RUNS): scripts/measure-web holds the
// page's module, composing the same game, against it.
// usage: korrivan_compose_replay SCRIPT SCORES_FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/flow.h"
#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "hosts/desktop/fonts.h"
#include "game/script.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korrivan_compose_replay SCRIPT SCORES_FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    Script script;
    std::string error;
    if (!LoadScript(argv[1], script, error)) {
        std::fprintf(stderr, "korrivan_compose_replay: %s\n", error.c_str());
        return 2;
    }
    std::string warning;
    std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource(warning);
    if (!warning.empty()) std::fprintf(stderr, "korrivan_compose_replay: %s\n", warning.c_str());
    double best = 0;
    uint32_t waits = 0, presents = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run from the same fresh score file, so each plays the same game.
        std::remove(argv[2]);
        HeadlessPlatform os;
        os.ShowEveryPicture = true;
        auto g = std::make_unique<GameState>();
        auto w = std::make_unique<Form1>();
        InitForm(*w, &os, glyphs.get());
        w->Host.Scores.Path = argv[2];
        w->Host.Playback = &script;
        w->Host.EndWhenPlaybackEnds = true;
        StartOptions start;
        start.Seed = script.Seed;
        const auto began = std::chrono::steady_clock::now();
        RunGame(*g, *w, StartUp(*g, *w, start));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (run == 0 || seconds < best) best = seconds;
        waits = w->Host.WaitCount;
        presents = os.Presents;
    }
    std::remove(argv[2]);
    std::printf("%u waits %u pictures %.6f seconds\n", waits, presents, best);
    return 0;
}
