#pragma once

#include <string>

#include "game/platform/surface.h"

// The 300 by 200 picture as the bytes of a PNG file.
std::string EncodePng(const Surface& s);
// Writes the picture as a PNG to `relative` inside `folder`, replacing any old file whole;
// false with the reason.
bool SavePng(const Surface& s, const std::string& folder, const std::string& relative, std::string& why);
