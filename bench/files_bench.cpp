// What the game reads and writes beside play: a state dump written as JSON and read back, and
// a recorded script parsed, each beside the plain memory pass over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench_scene.h"
#include "game/script.h"
#include "game/state_dump.h"
#include "game/state_json.h"
#include "stages/stages.h"

namespace {

struct DumpScene {
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    DumpScene() {
        InitForm(*W, nullptr, nullptr);
        SetDefaultGameState(*G);
        G->StageLayout = 5;
        BuildStage(*G);
        MakeMatchBusy(*G);
    }
};

void BM_DumpStateJson(benchmark::State& state) {
    DumpScene s;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = DumpStateJson(*s.G, *s.W);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DumpStateJson)->Unit(benchmark::kMicrosecond);

void BM_ReadStateJson(benchmark::State& state) {
    DumpScene s;
    const std::string text = DumpStateJson(*s.G, *s.W);
    for (auto _ : state) {
        StateJson dump = StateJson::parse(text);
        benchmark::DoNotOptimize(dump.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadStateJson)->Unit(benchmark::kMicrosecond);

// A recording of mashed play: about 2 MB, the events of some hours of a match.
std::string MashedRecording() {
    const char* events[] = {"down z", "up z", "down c", "up c", "down x", "up x", "pad 1 down south", "menu shadow"};
    std::string text = "# KorrivanRound recording\nseed 7\n";
    uint32_t x = 1;
    for (uint32_t wait = 1; text.size() < (size_t{2} << 20); wait += 1 + (x >> 29)) {
        x = x * 1103515245u + 12345u;
        text += std::to_string(wait) + " " + events[(x >> 16) % 8] + "\n";
    }
    return text;
}

void BM_ParseScript(benchmark::State& state) {
    const std::string text = MashedRecording();
    for (auto _ : state) {
        Script s;
        std::string error;
        benchmark::DoNotOptimize(ParseScript(text, s, error));
        benchmark::DoNotOptimize(s.Events.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

// The floor the dump and the parser are held to: one pass finding the line ends.
void BM_CountLinesFloor(benchmark::State& state) {
    const std::string text = MashedRecording();
    for (auto _ : state) {
        size_t lines = 0;
        for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountLinesFloor)->Unit(benchmark::kMillisecond);

}  // namespace
