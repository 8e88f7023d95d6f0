#include "scores/high_scores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "game/game_state.h"
#include "game/random.h"

// Encoding constants (declared in the header so tests can decode on their own):
// - ScoreOffset 35 keeps every code above the double quote (34).
// - ScoreStep 13 is more than 10, so remainders 10..12 expose foreign characters; with
//   noise 0..6 the first encoding spans 35 .. 35 + 9 + 13 * 6 = 122.
// - ScoreSpread 9 with noise 0..8 makes the second encoding span 35 .. 35 + 9 * 9 + 8 = 124;
//   '}' and '~' decode to 10, no digit.
// So every code written is printable ASCII 35..124 and never a double quote.

namespace {

constexpr int LineCount = 12;
constexpr size_t RecordLength = 18;
constexpr size_t DigitCount = 9;

constexpr int16_t DefaultStages[4][3] = {{2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {1, 1, 1}};
constexpr int32_t DefaultPoints[4][3] = {{135, 84, 33}, {142, 91, 40}, {149, 88, 57}, {316, 228, 82}};

// A noise value in 0 .. count - 1, one draw of the game's generator.
int DrawNoise(GameState& g, int count) {
    return std::min(count - 1, static_cast<int>(NextRandom(g) * count));
}

// -1 when the character is no code of that encoding.
int DecodeFirst(unsigned char c) {
    if (c < ScoreOffset || c > 126) return -1;
    int d = (c - ScoreOffset) % ScoreStep;
    return d <= 9 ? d : -1;
}

int DecodeSecond(unsigned char c) {
    if (c < ScoreOffset || c > 126) return -1;
    int d = (c - ScoreOffset) / ScoreSpread;
    return d <= 9 ? d : -1;
}

std::string ErrorText(int error) { return std::strerror(error); }

// Reads at most MaxScoreFileBytes; false (with a reason) when the file cannot be read at all.
bool ReadScoreFile(const std::string& path, std::string& text, bool& missing, std::string& why) {
    missing = false;
    // O_NONBLOCK: a named pipe put where the file should be must not stall start-up.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        why = ErrorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return false;
    }
    text.assign(MaxScoreFileBytes, '\0');
    size_t got = 0;
    while (got < MaxScoreFileBytes) {
        ssize_t n = ::read(fd, text.data() + got, MaxScoreFileBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = ErrorText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    // Cut off at the limit, the last line may look whole while it is not: drop it.
    if (got == MaxScoreFileBytes) {
        size_t end = text.rfind('\n');
        text.resize(end == std::string::npos ? 0 : end + 1);
    }
    return true;
}

bool WriteAll(int fd, const std::string& text, std::string& why) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = ErrorText(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a temporary file beside the target and renames it over the target, so that a
// crash, a full disk or a kill mid-save leaves either the old file or the new one.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = path;
    // Replace the file a link points to, not the link.
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
    }
    std::string temp = target.string() + "." + std::to_string(::getpid()) + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = ErrorText(errno);
        return false;
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, text, why);
    if (ok && ::fsync(fd) != 0) {
        why = ErrorText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = ErrorText(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        why = ErrorText(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the save has succeeded either way.
    fs::path dir = target.parent_path();
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

void SetDefaultHighScores(GameState& g) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            g.HighScoreStages[c][r] = DefaultStages[c][r];
            g.HighScorePoints[c][r] = DefaultPoints[c][r];
        }
    }
}

std::string EncodeScoreRecord(GameState& g, int category, int rank) {
    int stage = 0;
    int32_t points = 0;
    if (category >= 0 && category < 4 && rank >= 0 && rank < 3) {
        // Values the 9 digits cannot hold are stored as the nearest they can.
        stage = std::clamp<int>(g.HighScoreStages[category][rank], 0, MaxScoreStage);
        points = std::clamp<int32_t>(g.HighScorePoints[category][rank], 0, MaxScorePoints);
    }
    char digits[DigitCount];
    for (int i = 2; i >= 0; --i, stage /= 10) digits[i] = static_cast<char>(stage % 10);
    for (int i = 8; i >= 3; --i, points /= 10) digits[i] = static_cast<char>(points % 10);

    std::string record;
    record.reserve(RecordLength);
    for (char d : digits) record += static_cast<char>(ScoreOffset + d + ScoreStep * DrawNoise(g, ScoreStepNoise));
    for (char d : digits) record += static_cast<char>(ScoreOffset + d * ScoreSpread + DrawNoise(g, ScoreSpread));
    return record;
}

void DecodeScoreRecord(std::string_view record, int16_t& stage, int32_t& points) {
    stage = 0;
    points = 0;
    if (record.size() != RecordLength) return;
    int a[DigitCount];
    for (size_t i = 0; i < DigitCount; ++i) {
        a[i] = DecodeFirst(static_cast<unsigned char>(record[i]));
        int b = DecodeSecond(static_cast<unsigned char>(record[DigitCount + i]));
        if (a[i] < 0 || b < 0 || a[i] != b) return;
    }
    int s = 0;
    int32_t p = 0;
    for (size_t i = 0; i < 3; ++i) s = s * 10 + a[i];
    for (size_t i = 3; i < DigitCount; ++i) p = p * 10 + a[i];
    stage = static_cast<int16_t>(s);
    points = p;
}

std::string FormatHighScoreText(GameState& g) {
    std::string text;
    text.reserve(LineCount * (RecordLength + 4));
    for (int k = 0; k < LineCount; ++k) {
        text += '"';
        text += EncodeScoreRecord(g, k / 3, k % 3);
        text += "\"\r\n";
    }
    return text;
}

void ReadHighScoreText(GameState& g, std::string_view text) {
    size_t pos = 0;
    for (int k = 0; k < LineCount; ++k) {
        int16_t& stage = g.HighScoreStages[k / 3][k % 3];
        int32_t& points = g.HighScorePoints[k / 3][k % 3];
        stage = 0;
        points = 0;
        if (pos >= text.size()) continue;  // a short file: the missing entries stay zero
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // CR LF as written; a bare LF (the file passed through an editor) is accepted too.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() == RecordLength + 2 && line.front() == '"' && line.back() == '"')
            DecodeScoreRecord(line.substr(1, RecordLength), stage, points);
    }
}

void LoadHighScores(GameState& g, const std::string& path) {
    std::string text, why;
    bool missing = false;
    if (!ReadScoreFile(path, text, missing, why)) {
        // A first start has no file yet; anything else deserves a word.
        if (!missing)
            std::cerr << "korrivanround: cannot read the high scores from \"" << path << "\" (" << why
                      << "); using the default table.\n";
        SetDefaultHighScores(g);
        return;
    }
    ReadHighScoreText(g, text);
}

bool SaveHighScores(GameState& g, const std::string& path, std::string* error) {
    std::string text = FormatHighScoreText(g);
    std::string why;
    if (ReplaceFileAtomically(path, text, why)) return true;
    if (error) {
        *error = "could not save the high scores to \"" + path + "\" (" + why + "); the file is left as it was.";
        return false;
    }
    std::cerr << "korrivanround: could not save the high scores to \"" << path << "\" (" << why
              << "); the file is left as it was.\n";
    return false;
}
