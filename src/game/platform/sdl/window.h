// The real window: SDL with a Dear ImGui menu bar.
#pragma once

#include <memory>
#include <string>

#include "game/platform/platform.h"

struct WindowOptions {
    int Scale = 0;  // 0: the largest integer scale that fits the desktop comfortably
};

// nullptr and a message in `error` when there is no display.
std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options, std::string& error);
