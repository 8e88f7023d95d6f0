#include "scores/high_scores.h"

#include "game/game_state.h"

void SetDefaultHighScores(GameState&) {}
void LoadHighScores(GameState& g, const std::string&) { SetDefaultHighScores(g); }
bool SaveHighScores(GameState&, const std::string&) { return true; }
std::string EncodeScoreRecord(GameState&, int, int) { return std::string(18, 'A'); }
void DecodeScoreRecord(std::string_view, int16_t& stage, int32_t& points) { stage = 0; points = 0; }
