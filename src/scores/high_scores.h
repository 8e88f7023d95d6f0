// The high-score table and the file it outlives the program in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GameState;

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
// The loader reads no more of a file than this: a sound file is 264 bytes, and the slack
// leaves room for damaged lines without ever reading a huge file whole.
constexpr size_t MaxScoreFileBytes = 4096;

void SetDefaultHighScores(GameState& g);
// Reads the table from `path`; problems are reported once on stderr.
void LoadHighScores(GameState& g, const std::string& path);
// Writes the table to `path` without ever leaving a broken file; false if it failed.
// The reason goes to `error` when given, else to stderr.
bool SaveHighScores(GameState& g, const std::string& path, std::string* error = nullptr);
std::string EncodeScoreRecord(GameState& g, int category, int rank);
void DecodeScoreRecord(std::string_view record, int16_t& stage, int32_t& points);

// The file's whole text for the current table, with fresh noise.
std::string FormatHighScoreText(GameState& g);
// Fills the table from a file's text: bad or missing lines give zeroed entries.
void ReadHighScoreText(GameState& g, std::string_view text);
