// The real window: SDL with a Dear ImGui menu bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/net/session_dialog.h"
#include "game/platform/platform.h"
#include "game/theatre_controls.h"

struct WindowOptions {
    int Scale = 0;  // 0: the saved scale, else the largest that fits the desktop comfortably
    // The settings file the window reads and keeps up to date; empty: none (the defaults).
    std::string SettingsPath;
    // A recorded game played back: its saved drawing switches are in the recording already.
    bool Replaying = false;
    // No sound this run, whatever the settings say.
    bool Mute = false;
    // Where the list of kept replays looks.
    std::string ReplaysFolder;
};

// nullptr and a message in `error` when there is no display.
std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options, std::string& error);

// What tools and tests may ask of the window beyond the game's contract; its online dialog
// starts sessions, and it shows the replay theatre.
struct WindowPlatform : Platform, SessionDialog, TheatreScreen {
    // The window's picture as it is shown, menu bar included, as 0xRRGGBB values row by row.
    virtual bool ReadWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    virtual int PictureScale() const = 0;
    virtual int MenuBarHeight() const = 0;
    // Every game kept as a replay: the player's setting.
    virtual bool KeepsReplays() const = 0;
    // The list of kept replays asked for one (its path): the game was asked to make way.
    virtual bool TakeReplayRequest(std::string& path) = 0;
    // The theatre is over: the window goes back to the game's picture alone.
    virtual void EndTheatre() = 0;
};

// Only one window at a time (SDL's video and the menu bar's context are per process).
std::unique_ptr<WindowPlatform> OpenWindow(const WindowOptions& options, std::string& error);
