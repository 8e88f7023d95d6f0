// What the window remembers between runs: the drawing switches, the scale, fullscreen,
// sound and the key bindings, in one file under the XDG config directory.
#pragma once

#include <string>
#include <string_view>

#include "game/platform/player_settings.h"
#include "hosts/desktop/keymap.h"

// What every host keeps, and the window's key bindings.
struct Settings : PlayerSettings {
    std::string Lobby;  // HOST:PORT of the lobby that gives and looks up connect codes; empty: none
    KeyBindings Keys;
};

// Keys a player may list for one game key.
constexpr size_t MostKeysPerGameKey = 4;

// One game key a player may bind: its name in the file and dialog, and its code.
struct BindableKey {
    const char* Name;   // "p1.left"
    Caption Label;      // for the Keys dialog
    uint8_t Vk;
};
const BindableKey* BindableKeys(size_t& count);

// Reads settings text. Entries that cannot be used keep their defaults, and `message`
// names them (one message for the whole file); a file that is not settings text at all
// gives the defaults throughout.
Settings ParseSettings(std::string_view text, std::string& message);
std::string FormatSettings(const Settings& s);

// $XDG_CONFIG_HOME/korrivanround/settings, or ~/.config/...; empty when neither is known.
std::string SettingsPath();
// $XDG_DATA_HOME/korrivanround/hiscr.hsc (or ~/.local/share/...), its folder made; empty
// when neither is known or the folder cannot be used, and then `problem` says which folder
// was tried, why it would not do, and where the scores are kept instead.
std::string InstalledScoresPath(std::string& problem);
// $XDG_DATA_HOME/korrivanround/replays (or ~/.local/share/...), made when missing; empty when
// neither is known or the folder cannot be made.
std::string ReplaysFolder();

// Reads the file; a missing one gives the defaults silently, anything else one message.
Settings LoadSettings(const std::string& path, std::string& message);
// Writes the whole file at once (its folder made if need be); false and `why` on failure.
bool SaveSettings(const std::string& path, const Settings& s, std::string& why);
