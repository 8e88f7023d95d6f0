// The settings every host keeps for the player, in the settings file's text: one
// `name = value` a line. A host adds lines of its own (the desktop's key bindings) through
// a hook, so that the window and the page read and write the same lines the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/platform/captions.h"

// The sound's volume steps, in per cent of full: the first is off.
constexpr int VolumeSteps[] = {0, 25, 50, 75, 100};
constexpr int FullVolume = 100;
// The settings file allows scales up to this.
constexpr int LargestSavedScale = 16;
// A larger file is not settings text.
constexpr size_t LargestSettingsFile = 64 * 1024;

struct PlayerSettings {
    bool Shadow = true;
    bool Circle = true;
    bool Wall = true;
    int Scale = 0;  // 0: chosen from the screen
    bool Fullscreen = false;
    int Volume = FullVolume;  // one of VolumeSteps
    Language Lang = Language::Japanese;
    bool Replays = true;  // every game kept as a replay
};

// A line the shared settings do not know: true when the host used it.
using HostSettingLine = std::function<bool(std::string_view name, std::string_view value)>;

// Reads settings text. Lines that cannot be used keep their defaults, and `message` names
// them (one message for the whole file); text that is not settings text at all gives the
// defaults throughout, and so does `host` hear nothing.
PlayerSettings ParsePlayerSettings(std::string_view text, std::string& message, const HostSettingLine& host = {});
// The file's text for `s`: a comment, then a line for each setting; a host appends its own.
std::string FormatPlayerSettings(const PlayerSettings& s);

// Without the spaces, tabs and carriage return around it.
std::string_view TrimSetting(std::string_view s);
// "off", "25", ... "100"; false for anything else.
bool ParseVolume(std::string_view text, int& percent);
std::string VolumeText(int percent);
// The factor a sound's samples are multiplied by.
float VolumeGain(int percent);
// The volume's caption in the menu.
Caption VolumeCaption(int percent);
