#include "game/platform/sdl/window.h"

std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions&, std::string& error) {
    error = "the window is not built yet";
    return nullptr;
}
