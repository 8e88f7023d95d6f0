#include "game/script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

struct NamedKey {
    const char* Name;
    uint8_t Code;
};

constexpr NamedKey ScriptKeys[] = {
    {"z", Vk::Z},          {"c", Vk::C},         {"x", Vk::X},         {"period", Vk::Period},
    {"oem102", Vk::Oem102}, {"slash", Vk::Slash}, {"space", Vk::Space}, {"shift", Vk::Shift},
    {"enter", Vk::Enter},  {"left", Vk::Left},   {"up", Vk::Up},       {"right", Vk::Right},
    {"down", Vk::Down},    {"escape", Vk::Escape},
};

struct NamedItem {
    const char* Name;
    MenuItem Item;
};

constexpr NamedItem ScriptMenuItems[] = {
    {"gotitle", MenuItem::Gotitle}, {"end", MenuItem::End},   {"shadow", MenuItem::Shadow},
    {"circle", MenuItem::Circle},   {"wall", MenuItem::Wall},
};

struct NamedButton {
    const char* Name;
    PadButton Button;
};

constexpr NamedButton ScriptPadButtons[] = {
    {"left", PadButton::Left},   {"right", PadButton::Right},         {"up", PadButton::Up},
    {"down", PadButton::Down},   {"stickleft", PadButton::StickLeft}, {"stickright", PadButton::StickRight},
    {"south", PadButton::South}, {"east", PadButton::East},           {"back", PadButton::Back},
    {"start", PadButton::Start}, {"lb", PadButton::LeftShoulder},     {"rb", PadButton::RightShoulder},
};

const char* PadButtonName(PadButton b) {
    for (const NamedButton& n : ScriptPadButtons)
        if (n.Button == b) return n.Name;
    return "south";
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

template <typename T>
bool ParseNumber(std::string_view s, T& value) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool LookUpKey(std::string_view name, uint8_t& code) {
    for (const NamedKey& k : ScriptKeys)
        if (name == k.Name) {
            code = k.Code;
            return true;
        }
    return false;
}

bool LookUpMenuItem(std::string_view name, MenuItem& item) {
    for (const NamedItem& m : ScriptMenuItems)
        if (name == m.Name) {
            item = m.Item;
            return true;
        }
    return false;
}

// Parses "EVENT ARGS" of one line into e; an empty string means success.
std::string ParseEvent(const std::vector<std::string_view>& words, InputEvent& e) {
    std::string_view verb = words[1];
    auto needArgs = [&](size_t n) { return words.size() == 2 + n; };
    if (verb == "down" || verb == "up") {
        if (!needArgs(1)) return "expected one key after '" + std::string(verb) + "'";
        e.Type = verb == "down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        if (!LookUpKey(words[2], e.Key)) return "unknown key '" + std::string(words[2]) + "'";
        return {};
    }
    if (verb == "menu") {
        if (!needArgs(1)) return "expected one menu item after 'menu'";
        e.Type = InputEvent::Kind::Menu;
        if (!LookUpMenuItem(words[2], e.Item)) return "unknown menu item '" + std::string(words[2]) + "'";
        return {};
    }
    if (verb == "close") {
        if (!needArgs(0)) return "'close' takes nothing after it";
        e.Type = InputEvent::Kind::Close;
        return {};
    }
    if (verb == "shot" || verb == "state") {
        if (!needArgs(1)) return "expected a file name after '" + std::string(verb) + "'";
        e.Type = verb == "shot" ? InputEvent::Kind::Shot : InputEvent::Kind::State;
        e.Path = std::string(words[2]);
        return {};
    }
    if (verb == "pad") {
        // pad N connect | disconnect | down BUTTON | up BUTTON, N being 1 or 2
        if (words.size() < 4) return "expected 'pad N connect', 'pad N disconnect' or 'pad N down|up BUTTON'";
        unsigned n = 0;
        if (!ParseNumber(words[2], n) || n < 1 || n > PadCount) return "pad number must be 1 or 2";
        e.Pad = static_cast<uint8_t>(n - 1);
        std::string_view what = words[3];
        if ((what == "connect" || what == "disconnect") && words.size() == 4) {
            e.Type = what == "connect" ? InputEvent::Kind::PadConnect : InputEvent::Kind::PadDisconnect;
            return {};
        }
        if ((what == "down" || what == "up") && words.size() == 5) {
            e.Type = what == "down" ? InputEvent::Kind::PadDown : InputEvent::Kind::PadUp;
            for (const NamedButton& b : ScriptPadButtons)
                if (words[4] == b.Name) {
                    e.Button = b.Button;
                    return {};
                }
            return "unknown pad button '" + std::string(words[4]) + "'";
        }
        return "expected 'pad N connect', 'pad N disconnect' or 'pad N down|up BUTTON'";
    }
    return "unknown event '" + std::string(verb) + "'";
}

}  // namespace

bool ParseScript(std::string_view text, Script& out, std::string& error) {
    out = Script{};
    int lineNumber = 0;
    uint32_t lastWait = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> words = SplitWords(line);
        if (words.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (words[0] == "seed") {
            uint64_t seed = 0;
            if (words.size() != 2 || !ParseNumber(words[1], seed)) return fail("expected 'seed N'");
            if (!out.Events.empty() || out.Seed) return fail("'seed' must come first, once");
            out.Seed = seed;
            continue;
        }
        if (words[0] == "online") {
            if (words.size() != 1 || !out.Events.empty() || out.Online) return fail("'online' stands alone, before the events, once");
            out.Online = true;
            continue;
        }
        uint32_t wait = 0;
        if (!ParseNumber(words[0], wait) || wait == 0) return fail("expected a wait number from 1, then an event");
        if (words.size() < 2) return fail("expected an event after the wait number");
        if (wait < lastWait) return fail("wait " + std::to_string(wait) + " comes after wait " + std::to_string(lastWait));
        ScriptEvent se;
        se.Wait = wait;
        se.Line = lineNumber;
        if (std::string why = ParseEvent(words, se.Event); !why.empty()) return fail(why);
        out.Events.push_back(se);
        lastWait = wait;
        if (end == text.size()) break;
    }
    return true;
}

bool LoadScript(const std::string& path, Script& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script file '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read script file '" + path + "'";
        return false;
    }
    if (!ParseScript(text.str(), out, error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

const char* KeyName(uint8_t vk) {
    for (const NamedKey& k : ScriptKeys)
        if (k.Code == vk) return k.Name;
    return nullptr;
}

std::string FormatScriptEvent(const InputEvent& e) {
    switch (e.Type) {
        case InputEvent::Kind::KeyDown: return std::string("down ") + KeyName(e.Key);
        case InputEvent::Kind::KeyUp: return std::string("up ") + KeyName(e.Key);
        case InputEvent::Kind::Menu:
            for (const NamedItem& m : ScriptMenuItems)
                if (m.Item == e.Item) return std::string("menu ") + m.Name;
            return "menu end";
        case InputEvent::Kind::Close: return "close";
        case InputEvent::Kind::PadConnect: return "pad " + std::to_string(e.Pad + 1) + " connect";
        case InputEvent::Kind::PadDisconnect: return "pad " + std::to_string(e.Pad + 1) + " disconnect";
        case InputEvent::Kind::PadDown: return "pad " + std::to_string(e.Pad + 1) + " down " + PadButtonName(e.Button);
        case InputEvent::Kind::PadUp: return "pad " + std::to_string(e.Pad + 1) + " up " + PadButtonName(e.Button);
        case InputEvent::Kind::Shot: return "shot " + e.Path;
        case InputEvent::Kind::State: return "state " + e.Path;
    }
    return "close";
}

bool OpenRecorder(ScriptRecorder& r, const std::string& path, std::string& error) {
    r.File = std::fopen(path.c_str(), "w");
    if (!r.File) {
        error = "cannot write the recording '" + path + "'";
        return false;
    }
    std::fputs("# KorrivanRound recording\n", r.File);
    return true;
}

void RecordSeed(ScriptRecorder& r, uint64_t seed, bool online) {
    if (r.File) std::fprintf(r.File, "seed %llu\n%s", static_cast<unsigned long long>(seed), online ? "online\n" : "");
}

void RecordEvent(ScriptRecorder& r, uint32_t wait, const InputEvent& e) {
    if (!r.File) return;
    bool isKey = e.Type == InputEvent::Kind::KeyDown || e.Type == InputEvent::Kind::KeyUp;
    if (isKey && !KeyName(e.Key)) return;  // the game never reads it
    // Pictures and dumps are the replayer's business, not part of the game.
    if (e.Type == InputEvent::Kind::Shot || e.Type == InputEvent::Kind::State) return;
    std::fprintf(r.File, "%u %s\n", wait, FormatScriptEvent(e).c_str());
    std::fflush(r.File);
}

void CloseRecorder(ScriptRecorder& r) {
    if (r.File) std::fclose(r.File);
    r.File = nullptr;
}
