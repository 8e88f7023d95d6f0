// The real window: SDL with a Dear ImGui menu bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/net/session_dialog.h"
#include "game/platform/platform.h"

struct WindowOptions {
    int Scale = 0;  // 0: the saved scale, else the largest that fits the desktop comfortably
    // The settings file the window reads and keeps up to date; empty: none (the defaults).
    std::string SettingsPath;
    // A recorded game played back: its saved drawing switches are in the recording already.
    bool Replaying = false;
    // No sound this run, whatever the settings say.
    bool Mute = false;
};

// nullptr and a message in `error` when there is no display.
std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options, std::string& error);

// What tools and tests may ask of the window beyond the game's contract; its online dialog
// starts sessions.
struct WindowPlatform : Platform, SessionDialog {
    // The window's picture as it is shown, menu bar included, as 0xRRGGBB values row by row.
    virtual bool ReadWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    virtual int PictureScale() const = 0;
    virtual int MenuBarHeight() const = 0;
};

// Only one window at a time (SDL's video and the menu bar's context are per process).
std::unique_ptr<WindowPlatform> OpenWindow(const WindowOptions& options, std::string& error);
