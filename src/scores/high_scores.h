// The high-score table's ranking, its file format and the file it outlives the program in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/high_score_table.h"

constexpr const char* DefaultScoresPath = "hiscr.hsc";

// The two encodings of a digit d with noise n (see high_scores.cpp for why these values):
//   first:  ScoreOffset + d + ScoreStep * n,   n in 0 .. ScoreStepNoise - 1
//   second: ScoreOffset + d * ScoreSpread + n, n in 0 .. ScoreSpread - 1
constexpr int ScoreOffset = 35;
constexpr int ScoreStep = 13;
constexpr int ScoreStepNoise = 7;
constexpr int ScoreSpread = 9;
// What the 9-digit string can hold.
constexpr int MaxScoreStage = 999;
constexpr int32_t MaxScorePoints = 999999;
// No score file is larger than this: a sound file is 264 bytes, and the slack leaves room for
// damaged lines; a larger file is something else and is never read whole.
constexpr size_t MaxScoreFileBytes = 4096;

void SetDefaultHighScores(HighScoreTable& t);

// Ranks a finished game into `category` (stage and points; the stage counts in category 3
// only). Returns its rank 0..2, or -1 when it does not make the table.
int RankTotalScore(HighScoreTable& t, int category, int16_t stage, int32_t points);
// Another copy of the game changed the file from `base` (what this copy last read or wrote)
// to `onDisk`: the entries `mine` gained since `base` are ranked into `onDisk`.
void MergeHighScores(HighScoreTable& mine, const HighScoreTable& base, const HighScoreTable& onDisk);

// The noise of the encodings is drawn from the game's generator state `random`.
std::string EncodeScoreRecord(const HighScoreTable& t, uint64_t& random, int category, int rank);
// False (and both 0) when the record is damaged: its copies disagree or decode to no digit.
bool DecodeScoreRecord(std::string_view record, int16_t& stage, int32_t& points);
// The file's whole text for the table, with fresh noise.
std::string FormatHighScoreText(const HighScoreTable& t, uint64_t& random);
// Fills the table from a file's text: bad or missing lines give zeroed entries, counted in
// the result.
int ReadHighScoreText(HighScoreTable& t, std::string_view text);
// Whether a file's text can be this game's score file, damaged entries allowed: at most 12
// lines, none much longer than a record's, one of them a whole record at least.
// Anything else is some other file, which is never replaced.
bool IsScoreFileText(std::string_view text);
// Where a damaged score file's bytes are kept before it is written again.
std::string DamagedCopyPath(const std::string& path);

// The score file of one run.
struct HighScoreFile {
    std::string Path = DefaultScoresPath;
    HighScoreTable OnDisk;     // the table as this copy last read or wrote it
    bool LeftAlone = false;    // it could not be read at start-up: never written this run
    bool FailureTold = false;  // a failed save was told; said again only after a success
    // The page vets its stored records itself and tells of damage; what it hands over is read
    // as it comes, a damaged entry as zero.
    bool VettedByHost = false;
};

// Reads the table at start-up (after removing temporaries a killed copy left). A missing or
// empty file gives the default table; a file that cannot be read or is not a score file gives
// it too, is told once, and is left alone for the rest of the run. A damaged one is
// read as the rules say once its bytes are kept beside it (told), or left alone when they
// cannot be. What the player is to be told goes to `message` (empty: nothing).
void LoadHighScores(HighScoreTable& t, HighScoreFile& f, std::string& message);
// Under the folder's lock: merges what another copy saved since, then replaces the file
// whole. The noise is drawn even when nothing can be written, so that a game runs the same
// with or without a usable file. False when not saved; the reason goes to `error` (empty
// when the file is left alone, which was told at start-up).
bool SaveHighScores(HighScoreTable& t, uint64_t& random, HighScoreFile& f, std::string& error);
