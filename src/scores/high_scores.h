// The high-score table and the file it outlives the program in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct GameState;

constexpr const char* DefaultScoresPath = "hiscr.hsc";

void SetDefaultHighScores(GameState& g);
// Reads the table from `path`; problems are reported once on stderr.
void LoadHighScores(GameState& g, const std::string& path);
// Writes the table to `path` without ever leaving a broken file; false if it failed.
bool SaveHighScores(GameState& g, const std::string& path);
std::string EncodeScoreRecord(GameState& g, int category, int rank);
void DecodeScoreRecord(std::string_view record, int16_t& stage, int32_t& points);
