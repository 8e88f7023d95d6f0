#include "hosts/desktop/settings.h"

#include <SDL_keyboard.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "game/platform/files.h"
#include "game/platform/platform.h"
#include "scores/high_scores.h"

namespace {

constexpr size_t LargestFile = 64 * 1024;
constexpr size_t LongestLine = 1024;
constexpr int LargestScale = 16;
// Keys a player may list for one game key.
constexpr size_t MostKeysPerGameKey = 4;

constexpr BindableKey Bindable[] = {
    {"p1.left", "Player 1 left", Vk::Z},          {"p1.right", "Player 1 right", Vk::C},
    {"p1.jump", "Player 1 third key", Vk::X},     {"p2.left", "Player 2 left", Vk::Period},
    {"p2.right", "Player 2 right", Vk::Oem102},   {"p2.jump", "Player 2 third key", Vk::Slash},
    {"menu.up", "Menus up", Vk::Up},              {"menu.down", "Menus down", Vk::Down},
    {"menu.left", "Menus left", Vk::Left},        {"menu.right", "Menus right", Vk::Right},
    {"menu.choose", "Choose", Vk::Space},         {"menu.back", "Back", Vk::Shift},
    {"menu.opponent", "Man vs Com / Man vs Man", Vk::Enter}, {"pause", "Pause", Vk::Escape},
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ParseSwitch(std::string_view v, bool& out) {
    if (v == "on") out = true;
    else if (v == "off") out = false;
    else return false;
    return true;
}

// "Y, Keypad 4": SDL's key names, comma-separated; false when one is unknown.
bool ParseKeys(std::string_view v, std::vector<SDL_Keycode>& out) {
    out.clear();
    while (!v.empty()) {
        const size_t comma = v.find(',');
        const std::string name(Trim(v.substr(0, comma)));
        v = comma == std::string_view::npos ? std::string_view{} : v.substr(comma + 1);
        const SDL_Keycode key = name.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN || out.size() >= MostKeysPerGameKey) return false;
        out.push_back(key);
    }
    return !out.empty();
}

void Complain(std::string& problems, size_t line, std::string_view what) {
    if (!problems.empty()) problems += "; ";
    problems += "line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

const BindableKey* BindableKeys(size_t& count) {
    count = std::size(Bindable);
    return Bindable;
}

Settings ParseSettings(std::string_view text, std::string& message) {
    Settings s;
    message.clear();
    if (text.size() > LargestFile || text.find('\0') != std::string_view::npos) {
        message = "not a settings file; using the defaults";
        return s;
    }
    std::string problems;
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.size() > LongestLine) {
            Complain(problems, number, "too long");
            continue;
        }
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            Complain(problems, number, "no '='");
            continue;
        }
        const std::string_view name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (name == "shadow") ok = ParseSwitch(value, s.Shadow);
        else if (name == "circle") ok = ParseSwitch(value, s.Circle);
        else if (name == "wall") ok = ParseSwitch(value, s.Wall);
        else if (name == "fullscreen") ok = ParseSwitch(value, s.Fullscreen);
        else if (name == "sound") ok = ParseSwitch(value, s.Sound);
        else if (name == "scale") {
            int scale = -1;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
            ok = ec == std::errc() && p == value.data() + value.size() && scale >= 0 && scale <= LargestScale;
            if (ok) s.Scale = scale;
        } else if (name.substr(0, 4) == "key.") {
            const BindableKey* key = nullptr;
            for (const BindableKey& b : Bindable)
                if (name.substr(4) == b.Name) key = &b;
            std::vector<SDL_Keycode> keys;
            ok = key && ParseKeys(value, keys);
            if (ok) s.Keys.Keys[key->Vk] = keys;
        } else {
            ok = false;
        }
        if (!ok) Complain(problems, number, "'" + std::string(name.substr(0, 40)) + "' cannot be used");
    }
    if (!problems.empty()) message = problems + "; the defaults are used there";
    return s;
}

std::string FormatSettings(const Settings& s) {
    auto sw = [](bool on) { return on ? "on" : "off"; };
    std::string out = "# KorrivanRound keeps its settings here; the Keys dialog writes the key lines.\n";
    out += std::string("shadow = ") + sw(s.Shadow) + "\ncircle = " + sw(s.Circle) + "\nwall = " + sw(s.Wall) + "\n";
    out += "scale = " + std::to_string(s.Scale) + "\nfullscreen = " + sw(s.Fullscreen) + "\nsound = " + sw(s.Sound) + "\n";
    for (const BindableKey& b : Bindable) {
        const auto& keys = s.Keys.Keys[b.Vk];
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

std::string InstalledScoresPath() {
    const std::string base = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(base + "/korrivanround", ec);
    if (ec) return {};
    return base + "/korrivanround/" + DefaultScoresPath;
}

Settings LoadSettings(const std::string& path, std::string& message) {
    message.clear();
    if (path.empty()) return {};
    std::string text, why;
    ReadLimits limits;
    limits.MaxBytes = LargestFile;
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
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    return ReplaceFile(path, FormatSettings(s), why);
}
