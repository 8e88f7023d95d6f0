// The theatre's seeks in a 30-minute recording: to random waits anywhere in it, and one step
// back from where it stands, each against a straight replay of the whole recording (its
// peer, the way --script plays it headless) timed in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "game/flow.h"
#include "hosts/desktop/fonts.h"
#include "game/script.h"
#include "game/theatre_runs.h"
#include "long_recording.h"
#include "scores/high_scores.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// 1,800,000 ms at 17 ms a wait; the integer division cuts it to 105,882 waits.
constexpr uint32_t ThirtyMinutesOfWaits = 30 * 60 * 1000 / 17;
constexpr int Seeks = 120;
constexpr int StepsBack = 40;

// Random seeks first, then steps back; each move's time from the answer to the next look.
struct TimingViewer : TheatreViewer {
    std::mt19937 Pick{12345};
    int Moves = 0;
    std::vector<double> SeekMs, StepBackMs;
    BenchClock::time_point Asked{};
    bool StepBack = false;
    uint32_t Checksum = 0;

    // Called with the view now shown; the answer is the wait to show next, and 0 ends the run. The
    // first call follows no move, so its time, measured from an unset Asked, is dropped. StepBack
    // still tells the kind of the move just finished when the time is stored, so it may change
    // only after that.
    uint32_t Look(const TheatreView& v) override {
        const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - Asked).count();
        if (Moves > 0) (StepBack ? StepBackMs : SeekMs).push_back(ms);
        // The modulo keeps the index inside the picture, whose pixels must not be empty.
        Checksum += v.Picture->Pixels[static_cast<size_t>(v.Wait) % v.Picture->Pixels.size()] + v.State->Players[0].Stocks;
        if (Moves == Seeks + StepsBack) return 0;
        StepBack = Moves >= Seeks;
        ++Moves;
        // Restarted after the bookkeeping above, which so stays out of the next move's time.
        Asked = BenchClock::now();
        // Wait 1 has none before it, so a step back from there goes to the last wait.
        if (StepBack) return v.Wait > 1 ? v.Wait - 1 : v.Last;
        // The remainder is 0 to Last - 1, so the answer is 1 to Last and never the 0 that ends the
        // run: with Last 100, a pick of 250 gives 51. Last must not be 0.
        return 1 + Pick() % v.Last;
    }
};

double Largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The peer: the whole recording played through once, headless, as --script plays it.
double StraightReplayMs(const Script& recording, GlyphSource& glyphs) {
    HeadlessPlatform os;
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    InitForm(*w, &os, &glyphs);
    w->Host.Playback = &recording;
    // RunGame loops until a screen returns Quit, so the run has to end with the recording's
    // events.
    w->Host.EndWhenPlaybackEnds = true;
    StartOptions start;
    start.Seed = recording.Seed;
    HighScoreTable fresh;
    SetDefaultHighScores(fresh);
    // With a table given, StartUp does not load the high score file, and the replay does not
    // depend on the scores kept on this machine.
    start.Scores = fresh;
    const auto t0 = BenchClock::now();
    // StartUp is an argument here, so it finishes before RunGame begins and its time counts in the
    // figure.
    RunGame(*g, *w, StartUp(*g, *w, start));
    const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
    benchmark::DoNotOptimize(g->Players[0].X);
    return ms;
}

void BM_TheatreSeeksInThirtyMinutes(benchmark::State& state) {
    std::string warning;
    std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource(warning);
    Script recording;
    std::string error;
    if (!ParseScript(MakeLongRecording(ThirtyMinutesOfWaits, 11), recording, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TimingViewer viewer;
    double straight = 0, survey = 0;
    for (auto _ : state) {
        straight = StraightReplayMs(recording, *glyphs);
        Theatre t;
        t.Recording = &recording;
        t.Glyphs = glyphs.get();
        t.Viewer = &viewer;
        // Reset in place, so t.Viewer stays valid. Pick starts from the same seed in every
        // iteration, and the time lists hold the last iteration only, as do the counters below.
        viewer = TimingViewer{};
        const auto t0 = BenchClock::now();
        // The survey comes before the theatre runs and is timed apart from it, as opening_ms.
        SurveyRecording(t);
        survey = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
        RunTheatre(t);
        state.counters["snapshots"] = static_cast<double>(t.Snapshots.size());
    }
    state.counters["straight_ms"] = straight;
    state.counters["opening_ms"] = survey;
    state.counters["seek_mean_ms"] = Mean(viewer.SeekMs);
    state.counters["seek_max_ms"] = Largest(viewer.SeekMs);
    // A share of the straight replay: 50 ms against 1000 ms reads 0.05.
    state.counters["seek_max_x_straight"] = Largest(viewer.SeekMs) / straight;
    state.counters["step_back_mean_ms"] = Mean(viewer.StepBackMs);
    state.counters["step_back_max_ms"] = Largest(viewer.StepBackMs);
    state.counters["step_back_max_x_straight"] = Largest(viewer.StepBackMs) / straight;
    benchmark::DoNotOptimize(viewer.Checksum);
}
BENCHMARK(BM_TheatreSeeksInThirtyMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
