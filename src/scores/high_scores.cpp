#include "scores/high_scores.h"

#include <algorithm>

#include "game/platform/files.h"
#include "state/random.h"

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
int DrawNoise(uint64_t& random, int count) {
    return std::min(count - 1, static_cast<int>(NextRandom(random) * count));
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

// A damaged line may be a little longer than a record, never much.
constexpr size_t LongestDamagedLine = 2 * (RecordLength + 2);

// The file's text; one byte beyond the limit tells a file too large to be a score file.
ReadStatus ReadScoreText(const std::string& path, std::string& text, std::string& why) {
    ReadLimits limits;
    limits.MaxBytes = MaxScoreFileBytes + 1;
    limits.CutLonger = true;
    return ReadWholeFile(path, limits, text, why);
}

// Why a file that was read is not a score file, or empty; counts the damaged entries.
std::string CheckScoreText(const std::string& text, int& damaged) {
    damaged = 0;
    if (!IsScoreFileText(text))
        return text.size() > MaxScoreFileBytes ? "larger than any high-score file of this game"
                                               : "not a high-score file of this game";
    HighScoreTable scratch;
    damaged = ReadHighScoreText(scratch, text);
    return {};
}

// Keeps a damaged file's bytes beside it; false with the reason when they could not be kept.
bool KeepDamagedCopy(const std::string& path, const std::string& text, std::string& why) {
    return ReplaceFile(DamagedCopyPath(path), text, why);
}

std::string DamagedMessage(const std::string& path, int damaged) {
    return std::to_string(damaged) + (damaged == 1 ? " entry" : " entries") + " of the high scores in \"" + path +
           "\" " + (damaged == 1 ? "was damaged and now counts" : "were damaged and now count") +
           " as zero; the file as it was is kept in \"" +
           DamagedCopyPath(path) + "\".";
}

}  // namespace

void SetDefaultHighScores(HighScoreTable& t) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            t.HighScoreStages[c][r] = DefaultStages[c][r];
            t.HighScorePoints[c][r] = DefaultPoints[c][r];
        }
    }
}

int RankTotalScore(HighScoreTable& t, int category, int16_t stage, int32_t points) {
    if (category < 0 || category > 3) return -1;
    const int c = category;
    for (int r = 0; r < 3; ++r) {
        const bool qualifies =
            c == 3 ? stage > t.HighScoreStages[3][r] ||
                         (stage == t.HighScoreStages[3][r] && points > t.HighScorePoints[3][r])
                   : points > t.HighScorePoints[c][r];
        if (!qualifies) continue;
        for (int k = 1; k >= r; --k) {
            t.HighScorePoints[c][k + 1] = t.HighScorePoints[c][k];
            t.HighScoreStages[c][k + 1] = t.HighScoreStages[c][k];
        }
        t.HighScorePoints[c][r] = points;
        t.HighScoreStages[c][r] = stage;
        return r;
    }
    return -1;
}

void MergeHighScores(HighScoreTable& mine, const HighScoreTable& base, const HighScoreTable& onDisk) {
    HighScoreTable merged = onDisk;
    for (int c = 0; c < 4; ++c) {
        bool matched[3] = {false, false, false};
        for (int r = 0; r < 3; ++r) {
            const int16_t stage = mine.HighScoreStages[c][r];
            const int32_t points = mine.HighScorePoints[c][r];
            // An entry that was there before counts once; only what this copy added is new.
            bool old = false;
            for (int b = 0; b < 3 && !old; ++b) {
                if (matched[b] || base.HighScoreStages[c][b] != stage || base.HighScorePoints[c][b] != points) continue;
                matched[b] = old = true;
            }
            if (!old) RankTotalScore(merged, c, stage, points);
        }
    }
    mine = merged;
}

std::string EncodeScoreRecord(const HighScoreTable& t, uint64_t& random, int category, int rank) {
    int stage = 0;
    int32_t points = 0;
    if (category >= 0 && category < 4 && rank >= 0 && rank < 3) {
        // Values the 9 digits cannot hold are stored as the nearest they can.
        stage = std::clamp<int>(t.HighScoreStages[category][rank], 0, MaxScoreStage);
        points = std::clamp<int32_t>(t.HighScorePoints[category][rank], 0, MaxScorePoints);
    }
    char digits[DigitCount];
    for (int i = 2; i >= 0; --i, stage /= 10) digits[i] = static_cast<char>(stage % 10);
    for (int i = 8; i >= 3; --i, points /= 10) digits[i] = static_cast<char>(points % 10);

    std::string record;
    record.reserve(RecordLength);
    for (char d : digits) record += static_cast<char>(ScoreOffset + d + ScoreStep * DrawNoise(random, ScoreStepNoise));
    for (char d : digits) record += static_cast<char>(ScoreOffset + d * ScoreSpread + DrawNoise(random, ScoreSpread));
    return record;
}

bool DecodeScoreRecord(std::string_view record, int16_t& stage, int32_t& points) {
    stage = 0;
    points = 0;
    if (record.size() != RecordLength) return false;
    int a[DigitCount];
    for (size_t i = 0; i < DigitCount; ++i) {
        a[i] = DecodeFirst(static_cast<unsigned char>(record[i]));
        int b = DecodeSecond(static_cast<unsigned char>(record[DigitCount + i]));
        if (a[i] < 0 || b < 0 || a[i] != b) return false;
    }
    int s = 0;
    int32_t p = 0;
    for (size_t i = 0; i < 3; ++i) s = s * 10 + a[i];
    for (size_t i = 3; i < DigitCount; ++i) p = p * 10 + a[i];
    stage = static_cast<int16_t>(s);
    points = p;
    return true;
}

std::string FormatHighScoreText(const HighScoreTable& t, uint64_t& random) {
    std::string text;
    text.reserve(LineCount * (RecordLength + 4));
    for (int k = 0; k < LineCount; ++k) {
        text += '"';
        text += EncodeScoreRecord(t, random, k / 3, k % 3);
        text += "\"\r\n";
    }
    return text;
}

int ReadHighScoreText(HighScoreTable& t, std::string_view text) {
    size_t pos = 0;
    int damaged = 0;
    for (int k = 0; k < LineCount; ++k) {
        int16_t& stage = t.HighScoreStages[k / 3][k % 3];
        int32_t& points = t.HighScorePoints[k / 3][k % 3];
        stage = 0;
        points = 0;
        if (pos >= text.size()) {  // a short file: the missing entries stay zero
            ++damaged;
            continue;
        }
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // CR LF as written; a bare LF (the file passed through an editor) is accepted too.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() != RecordLength + 2 || line.front() != '"' || line.back() != '"' ||
            !DecodeScoreRecord(line.substr(1, RecordLength), stage, points))
            ++damaged;
    }
    return damaged;
}

bool IsScoreFileText(std::string_view text) {
    if (text.size() > MaxScoreFileBytes) return false;
    int lines = 0;
    bool wholeRecord = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (++lines > LineCount || line.size() > LongestDamagedLine) return false;
        wholeRecord = wholeRecord || (line.size() == RecordLength + 2 && line.front() == '"' && line.back() == '"' &&
                                      line.substr(1, RecordLength).find('"') == std::string_view::npos);
    }
    return wholeRecord;
}

std::string DamagedCopyPath(const std::string& path) { return path + ".damaged"; }

void LoadHighScores(HighScoreTable& t, HighScoreFile& f, std::string& message) {
    FolderLock lock;
    LockFolderOf(f.Path, lock);
    RemoveStaleTemporaries(f.Path);
    std::string text, why, problem, told;
    const ReadStatus status = ReadScoreText(f.Path, text, why);
    int damaged = 0;
    // An empty file is one a first start had no time to fill.
    const bool read = status == ReadStatus::Read && !text.empty();
    if (status == ReadStatus::Failed) problem = "cannot read the high scores from \"" + f.Path + "\" (" + why + ")";
    else if (read && !f.VettedByHost && !(problem = CheckScoreText(text, damaged)).empty())
        problem = "\"" + f.Path + "\" is " + problem;
    // The rules zero a damaged entry and write it back so: its bytes are kept first.
    if (read && problem.empty() && damaged > 0) {
        if (KeepDamagedCopy(f.Path, text, why)) told = DamagedMessage(f.Path, damaged);
        else problem = "the high scores in \"" + f.Path + "\" are damaged, and a copy could not be kept (" + why + ")";
    }
    UnlockFolder(lock);
    f.LeftAlone = !problem.empty();
    if (read && !f.LeftAlone) ReadHighScoreText(t, text);
    else SetDefaultHighScores(t);
    f.OnDisk = t;
    // A first start has no file yet; anything else deserves a word.
    message = f.LeftAlone ? problem + "; the file is left as it is and this run's records are kept in memory only." : told;
}

bool SaveHighScores(HighScoreTable& t, uint64_t& random, HighScoreFile& f, std::string& error) {
    error.clear();
    if (f.LeftAlone) {
        FormatHighScoreText(t, random);
        return false;
    }
    FolderLock lock;
    LockFolderOf(f.Path, lock);
    std::string text, why;
    const ReadStatus status = ReadScoreText(f.Path, text, why);
    bool replaceable = status != ReadStatus::Failed;
    if (status == ReadStatus::Read && !text.empty()) {
        // What another copy, or something else, put there meanwhile.
        int damaged = 0;
        std::string problem;
        if (!f.VettedByHost) problem = CheckScoreText(text, damaged);
        if (!problem.empty()) {
            why = problem;
            replaceable = false;
        } else if (damaged > 0 && !KeepDamagedCopy(f.Path, text, why)) {
            why = "damaged, and a copy could not be kept: " + why;
            replaceable = false;
        } else {
            HighScoreTable onDisk;
            ReadHighScoreText(onDisk, text);
            if (!(onDisk == f.OnDisk)) MergeHighScores(t, f.OnDisk, onDisk);
        }
    }
    text = FormatHighScoreText(t, random);
    const bool saved = replaceable && ReplaceFile(f.Path, text, why);
    UnlockFolder(lock);
    if (saved) {
        f.OnDisk = t;
        return true;
    }
    error = "could not save the high scores to \"" + f.Path + "\" (" + why + "); the file is left as it was.";
    return false;
}
