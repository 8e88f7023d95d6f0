#include "physics/geometry.h"

float MinSingle(float a, float b) { return a > b ? b : a; }
float MaxSingle(float a, float b) { return a < b ? b : a; }
float NonZero(float x) { return x == 0 ? 0.01f : x; }
float DistanceBetween(const PlayerRecord&, const PlayerRecord&) { return 1000; }
float AngleBetween(const PlayerRecord&, const PlayerRecord&) { return 0; }
float WrapDeltaX(const GameState&, float a, float b) { return b - a; }
int16_t FramesToLand(const GameState&, PlayerRecord, uint8_t) { return 1; }
