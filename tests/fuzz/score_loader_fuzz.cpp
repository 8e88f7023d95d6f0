// libFuzzer target for the high-score loader: any bytes must give a sound table, and
// that table must survive a save and a load unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "state/game_state.h"
#include "state/random.h"
#include "scores/high_scores.h"

namespace {

// abort makes libFuzzer stop and keep the input that led here.
void Fail(const char* what) {
    std::fprintf(stderr, "score loader fuzz: %s\n", what);
    std::abort();
}

// Just the scores are compared, because the two states differ elsewhere: one of them is seeded.
bool SameTable(const GameState& a, const GameState& b) { return a.HighScores == b.HighScores; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto loaded = std::make_unique<GameState>();
    static auto again = std::make_unique<GameState>();
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // Stale values from the previous input must not survive a load.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            loaded->HighScores.HighScoreStages[c][r] = -1;
            loaded->HighScores.HighScorePoints[c][r] = -1;
        }
    ReadHighScoreText(loaded->HighScores, text);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            int16_t s = loaded->HighScores.HighScoreStages[c][r];
            int32_t p = loaded->HighScores.HighScorePoints[c][r];
            if (s < 0 || s > MaxScoreStage || p < 0 || p > MaxScorePoints) Fail("entry out of range");
        }

    SeedRandom(*loaded, size);
    std::string saved = FormatHighScoreText(loaded->HighScores, loaded->RandomState);
    if (saved.size() != 12 * 22) Fail("saved text has the wrong size");
    for (size_t i = 0; i < saved.size(); ++i) {
        size_t col = i % 22;
        unsigned char ch = static_cast<unsigned char>(saved[i]);
        bool ok = col == 0 || col == 19 ? ch == '"'
                  : col == 20           ? ch == '\r'
                  : col == 21           ? ch == '\n'
                                        : ch >= 33 && ch <= 126 && ch != '"';
        if (!ok) Fail("saved text out of shape");
    }
    ReadHighScoreText(again->HighScores, saved);
    if (!SameTable(*loaded, *again)) Fail("table changed across a save and a load");

    // The same bytes as a file: read within its limit, they load as the text did.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("score-loader-fuzz." + std::to_string(::getpid()) + ".hsc")).string();
    static const bool removedAtExit = std::atexit([] {
        std::filesystem::remove(path);
        std::filesystem::remove(DamagedCopyPath(path));
    }) == 0;
    (void)removedAtExit;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    HighScoreFile file;
    file.Path = path;
    std::string told;
    LoadHighScores(again->HighScores, file, told);
    // What is no score file (or an empty one) is left alone, and the defaults play.
    if (size > 0 && IsScoreFileText(text) && !SameTable(*loaded, *again)) Fail("file and text load differently");
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) {
            int16_t s = again->HighScores.HighScoreStages[c][r];
            int32_t p = again->HighScores.HighScorePoints[c][r];
            if (s < 0 || s > MaxScoreStage || p < 0 || p > MaxScorePoints) Fail("file entry out of range");
        }
    return 0;
}
