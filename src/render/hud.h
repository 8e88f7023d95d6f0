// The heads-up display and the labels beside the fighters.
#pragma once

#include <cstdint>
#include <string>

struct GameState;
struct Pictures;

void DrawFighterLabels(const GameState& g, Pictures& pics, int p);
void DrawHud(const GameState& g, Pictures& pics);

// Texts of the heads-up display: "TIME 120.00", "+15 pts.", "Rest:3".
std::string FormatTimeText(int16_t framesLeft);
std::string FormatPointsText(int16_t pointsDelta);
std::string FormatRestText(uint8_t stocks);
