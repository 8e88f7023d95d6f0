#pragma once

#include <string>

struct GameState;
struct Form1;

// GameState as JSON, every field by its name, plus "Screen" and "Frame" (the wait count).
std::string DumpStateJson(const GameState& g, const Form1& w);
bool WriteStateJson(const GameState& g, const Form1& w, const std::string& path);
