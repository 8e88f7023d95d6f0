// Composition of one match frame on PicBack.
#pragma once

#include <cstdint>
#include <string>

#include "game/platform/surface.h"

struct GameState;
struct Pictures;

// The field wraps horizontally with this period; wrapped things are drawn at x - it and x + it too.
constexpr double WrapPeriod = 316;

void DrawMatchFrame(const GameState& g, Pictures& pics);
void DrawStage(const GameState& g, Pictures& pics);
void DrawFighterBody(const GameState& g, Pictures& pics, int p);
void DrawAfterimages(const GameState& g, Pictures& pics);
// The rings the last match frame aged (AgeImpactCircles), as they stand after it.
void DrawImpactCircles(const GameState& g, Pictures& pics);
void DrawWallImpact(const GameState& g, Pictures& pics, int p);
void DrawFighterLabels(const GameState& g, Pictures& pics, int p);
void DrawHud(const GameState& g, Pictures& pics);

// Texts of the heads-up display: "TIME 120.00", "+15 pts.", "Rest:3".
std::string FormatTimeText(int16_t framesLeft);
std::string FormatPointsText(int16_t pointsDelta);
std::string FormatRestText(uint8_t stocks);

// Fighter 0 keeps blue high and fighter 1 red; the low channel pairs with the other side.
inline Colour FighterShade(int p, double low, double green, double high) {
    return p == 0 ? RGB(low, green, high) : RGB(high, green, low);
}
