// Whether a window manager looks after the window: without one, fullscreen and restoring
// are the window's own work.
#pragma once

#include <SDL.h>

// True under Wayland and on an X display whose window manager announces itself.
bool HasWindowManager(SDL_Window* window);
