#pragma once

#include <string>

#include "game/platform/surface.h"

// Writes the 300 by 200 picture as a PNG; false if the file could not be written.
bool SavePng(const Surface& s, const std::string& path);
