// Shared fixtures: a headless game with the real fonts, driven by script text.
#pragma once

#include <memory>
#include <string>

#include "game/flow.h"
#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "game/script.h"
#include "game/state_json.h"

struct HeadlessGame {
    HeadlessPlatform Os;
    std::unique_ptr<GameState> State = std::make_unique<GameState>();
    std::unique_ptr<Form1> Window = std::make_unique<Form1>();
    Script Events;

    HeadlessGame();
    GameState& G() { return *State; }
    Form1& W() { return *Window; }
    // Parses script text (failing the test on an error) and plays it until the game ends.
    void Play(const std::string& scriptText, uint64_t seed = 1);
};

// The start-up defaults with the settings choosing Single Game gives (layout 0,
// "Man vs Com", computer pattern 1 and strength 1, 6 stocks).
void SetSingleGameSettings(GameState& g, int16_t timeLimit = 120);

// A fresh state with the start-up defaults in a Single Game under way (its start countdown
// over) on `layout`, the stage built.
void SetRunningMatch(GameState& g, uint8_t layout, uint8_t playMode = 0);

// Puts a fighter at (x, y) moving at (vx, vy), on floor `ground` (1 + its index; 0 in the air).
void PlaceFighter(PlayerRecord& f, float x, float y, float vx, float vy, uint8_t ground = 0);

// The table a start-up would read from the score file at `path`.
HighScoreTable ReadScoresFile(const std::string& path);

// A state dump read back (dump["Players"][1]["ComStrength"]); empty when the file is missing
// or holds no JSON.
StateJson ReadStateDump(const std::string& path);

// One run of the game's program: its exit code and what it wrote to stdout and stderr.
struct BinaryRun {
    int Code = -1;
    std::string Output;
};
// `env` comes before the program on the shell's command line (settings, or a wrapper).
BinaryRun RunBinary(const std::string& env, const std::string& args);

// The system glyph source, made once per test program.
GlyphSource& TestGlyphs();
// The whole file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
// The number after `pattern` and a space in the file, once it shows there; 0 after `seconds`.
unsigned AwaitNumberIn(const std::string& path, const std::string& pattern, int seconds);

// One side's script of a headless session (`host` or join), mashed from `seed`: fighter keys on
// both sides, menu keys on the host's, a dump host-WAIT.json or join-WAIT.json every 100 waits;
// the host closes at `waits`, the joiner later.
void WriteSessionScript(const std::string& path, bool host, uint32_t waits, uint32_t seed);

// A fresh directory under the test temp dir.
std::string MakeTempDir(const std::string& name);

// True under CI (CI=true), where every tool scripts/setup installs must be there.
bool InContinuousIntegration();
// True when `command` is on the PATH.
bool HaveCommand(const char* command);
// What a test needs but may not find (a display, xdotool): skipped on a developer's machine,
// a failure in CI, where the setup brings it.
#define SKIP_OR_FAIL_WITHOUT(condition, why)                                                  \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            if (InContinuousIntegration()) FAIL() << (why) << " (scripts/setup installs it)"; \
            GTEST_SKIP() << (why);                                                            \
        }                                                                                     \
    } while (false)
