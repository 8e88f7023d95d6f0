/*
 * Turns settings text into Settings and back, finds the settings, scores and replays folders from
 * the environment, and reads and writes the settings file. LoadSettings passes the file's text to
 * ParseSettings, which leaves the common entries to ParsePlayerSettings and takes the lobby and
 * key lines itself. SaveSettings writes what FormatSettings gives. The window compares that text
 * with what it last read or wrote, so equal settings must format to equal text. An empty path
 * means no folder was found, and loading then gives the defaults while saving fails.
 */
#include "hosts/desktop/settings.h"

#include <unistd.h>

#include <SDL_keyboard.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "game/platform/files.h"
#include "game/platform/platform.h"
#include "hosts/net/rendezvous.h"
#include "scores/high_scores.h"

namespace {

// The order here is the order of the key lines in the file. The names stand there after "key.", so
// renaming one makes ParseSettings refuse the lines players already have.
constexpr BindableKey Bindable[] = {
    {"p1.left", Caption::KeyP1Left, Vk::Z},         {"p1.right", Caption::KeyP1Right, Vk::C},
    {"p1.jump", Caption::KeyP1Jump, Vk::X},         {"p2.left", Caption::KeyP2Left, Vk::Period},
    {"p2.right", Caption::KeyP2Right, Vk::Oem102},  {"p2.jump", Caption::KeyP2Jump, Vk::Slash},
    {"menu.up", Caption::KeyMenuUp, Vk::Up},        {"menu.down", Caption::KeyMenuDown, Vk::Down},
    {"menu.left", Caption::KeyMenuLeft, Vk::Left},  {"menu.right", Caption::KeyMenuRight, Vk::Right},
    {"menu.choose", Caption::KeyChoose, Vk::Space}, {"menu.back", Caption::KeyBack, Vk::Shift},
    {"menu.opponent", Caption::KeyOpponent, Vk::Enter}, {"pause", Caption::KeyPause, Vk::Escape},
};

// "Y, Keypad 4": SDL's key names, comma-separated; false when one is unknown.
bool ParseKeys(std::string_view v, std::vector<SDL_Keycode>& out) {
    out.clear();
    while (!v.empty()) {
        const size_t comma = v.find(',');
        const std::string name(TrimSetting(v.substr(0, comma)));
        v = comma == std::string_view::npos ? std::string_view{} : v.substr(comma + 1);
        // For "Y, Keypad 4" the passes give "Y", then "Keypad 4" once trimmed. An empty name, as
        // in "Y,,Z", or a fifth key fails the whole value rather than dropping one key.
        const SDL_Keycode key = name.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN || out.size() >= MostKeysPerGameKey) return false;
        out.push_back(key);
    }
    return !out.empty();
}

// HOST:PORT, of printable characters without spaces; an empty value is no lobby.
bool ParseLobbySetting(std::string_view value, std::string& out) {
    if (value.empty()) {
        out.clear();
        return true;
    }
    // Where char is signed, bytes from 128 up are negative and so are refused here too.
    if (std::any_of(value.begin(), value.end(), [](char c) { return c <= ' ' || c == 127; })) return false;
    LobbyTarget target;
    std::string error;
    // The parsed target only shows that the text is usable; the text itself is what is kept.
    if (!ParseLobbyTarget(std::string(value), target, error)) return false;
    out = value;
    return true;
}

}  // namespace

const BindableKey* BindableKeys(size_t& count) {
    count = std::size(Bindable);
    return Bindable;
}

Settings ParseSettings(std::string_view text, std::string& message) {
    Settings s;
    auto keyLine = [&](std::string_view name, std::string_view value) {
        if (name == "lobby") return ParseLobbySetting(value, s.Lobby);
        if (name.substr(0, 4) != "key.") return false;
        for (const BindableKey& b : Bindable) {
            if (name.substr(4) != b.Name) continue;
            std::vector<SDL_Keycode> keys;
            if (!ParseKeys(value, keys)) return false;
            // This replaces the whole list. The keys are parsed into a local first, so a bad line
            // leaves the earlier binding alone.
            s.Keys.Keys[b.Vk] = keys;
            return true;
        }
        return false;
    };
    // keyLine fills Lobby and Keys in s during this call; assigning through the base type leaves
    // those two members as they are.
    static_cast<PlayerSettings&>(s) = ParsePlayerSettings(text, message, keyLine);
    return s;
}

std::string FormatSettings(const Settings& s) {
    std::string out = FormatPlayerSettings(s);
    if (!s.Lobby.empty()) out += "lobby = " + s.Lobby + "\n";
    for (const BindableKey& b : Bindable) {
        const auto& keys = s.Keys.Keys[b.Vk];
        // A game key with nothing bound gets no line, as ParseKeys would refuse an empty value.
        if (keys.empty()) continue;
        out += std::string("key.") + b.Name + " =";
        for (size_t i = 0; i < keys.size(); ++i) out += std::string(i ? ", " : " ") + SDL_GetKeyName(keys[i]);
        out += "\n";
    }
    return out;
}

namespace {

// An XDG base directory: the variable when it holds an absolute path, else under $HOME.
std::string XdgFolder(const char* variable, const char* underHome) {
    const char* set = std::getenv(variable);
    // An unset, empty or relative value falls through to HOME, which must be absolute as well.
    if (set && *set == '/') return set;
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/" + underHome;
    return {};
}

}  // namespace

std::string SettingsPath() {
    const std::string base = XdgFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base + "/korrivanround/settings";
}

namespace {

// A folder of the game's under the XDG data directory, made when missing; empty when none.
std::string DataFolder(const std::string& name) {
    const std::string base = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) return {};
    const std::string folder = base + "/korrivanround" + (name.empty() ? "" : "/" + name);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories also returns false for a folder that is already there, so only ec tells
    // of a failure.
    return ec ? std::string() : folder;
}

}  // namespace

std::string InstalledScoresPath(std::string& problem) {
    problem.clear();
    const std::string instead =
        std::string("; the high scores are kept in ") + DefaultScoresPath + " in the working directory instead";
    const std::string base = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) {
        problem = "--installed: no data folder, as neither XDG_DATA_HOME nor HOME names an absolute folder" + instead;
        return {};
    }
    const std::string folder = base + "/korrivanround";
    std::string why;
    // The folder's links follow the score file's rule: nobody else may point the saves elsewhere.
    const bool followed = MayFollowLinkAt(base, why) && MayFollowLinkAt(folder, why);
    std::error_code ec;
    // Made only after both link checks passed, so that no folder is created through a refused
    // link.
    if (followed) std::filesystem::create_directories(folder, ec);
    // A folder that already exists gives no error above even when it is read-only. Creating a file
    // in it needs both write and search permission, so these are asked for, and errno gives the
    // reason.
    if (followed && !ec && ::access(folder.c_str(), W_OK | X_OK) != 0) ec = std::error_code(errno, std::generic_category());
    if (!followed || ec) {
        problem = "--installed: cannot keep the high scores in " + folder + " (" + (followed ? ec.message() : why) + ")" +
                  instead;
        return {};
    }
    return folder + "/" + DefaultScoresPath;
}

std::string ReplaysFolder() { return DataFolder("replays"); }

Settings LoadSettings(const std::string& path, std::string& message) {
    message.clear();
    if (path.empty()) return {};
    std::string text, why;
    ReadLimits limits;
    limits.MaxBytes = LargestSettingsFile;
    switch (ReadWholeFile(path, limits, text, why)) {
        case ReadStatus::Missing: return {};
        case ReadStatus::Failed: message = "cannot read the settings " + path + " (" + why + "); using the defaults"; return {};
        case ReadStatus::Read: break;
    }
    std::string problems;
    Settings s = ParseSettings(text, problems);
    if (!problems.empty()) message = "settings " + path + ": " + problems;
    return s;
}

bool SaveSettings(const std::string& path, const Settings& s, std::string& why) {
    if (path.empty()) {
        why = "no home folder to keep settings in";
        return false;
    }
    std::error_code ec;
    // The folder may be missing on a first run; one already there is no error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    return ReplaceFile(path, FormatSettings(s), why);
}
