#pragma once

#include <string>

struct GameState;
struct Form1;

// GameState as JSON, every field by its name, plus "Screen" and "Frame" (the wait count).
std::string DumpStateJson(const GameState& g, const Form1& w);
// Writes the dump to `relative` inside `folder`, replacing any old file whole; false with the reason.
bool WriteStateJson(const GameState& g, const Form1& w, const std::string& folder, const std::string& relative,
                    std::string& why);
