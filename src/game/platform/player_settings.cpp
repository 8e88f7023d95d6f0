/*
 * Turns settings text into a PlayerSettings and back. Parsing starts from the defaults and lets
 * each usable line overwrite one field, while lines it cannot use are gathered into a single
 * message, so one bad line never costs the others. Names it does not know go to the host's hook.
 * The volume helpers share the VolumeSteps table, and "off" is the written form of step 0 in both
 * directions.
 */
#include "game/platform/player_settings.h"

#include <charconv>
#include <iterator>

namespace {

// In bytes, measured before trimming: a line of 1024 is still read, one of 1025 is reported and
// skipped.
constexpr size_t LongestLine = 1024;

// Leaves `out` alone on failure, which is how a bad value keeps the setting already there. Case
// matters: "On" is refused.
bool ParseSwitch(std::string_view v, bool& out) {
    if (v == "on") out = true;
    else if (v == "off") out = false;
    else return false;
    return true;
}

void Complain(std::string& problems, size_t line, std::string_view what) {
    if (!problems.empty()) problems += "; ";
    problems += "line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

// The result is a view into the caller's text. A carriage return is dropped only at the end, so
// files with CRLF line ends read the same.
std::string_view TrimSetting(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Writes `percent` only on success. "off" and "0" both give 0; "30" is a number but no step, and
// "50%" leaves a character unread, so both are refused.
bool ParseVolume(std::string_view text, int& percent) {
    if (text == "off") {
        percent = 0;
        return true;
    }
    int value = -1;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || p != text.data() + text.size()) return false;
    for (int step : VolumeSteps)
        if (step == value) {
            percent = value;
            return true;
        }
    return false;
}

std::string VolumeText(int percent) { return percent <= 0 ? "off" : std::to_string(percent); }

// The cast comes first because an integer division would turn 75 / 100 into 0 instead of 0.75.
float VolumeGain(int percent) { return static_cast<float>(percent) / FullVolume; }

Caption VolumeCaption(int percent) {
    // Must stay in the order of VolumeSteps: the assertion below compares only the lengths.
    constexpr Caption Captions[] = {Caption::VolumeOff, Caption::Volume25, Caption::Volume50, Caption::Volume75,
                                    Caption::Volume100};
    static_assert(std::size(Captions) == std::size(VolumeSteps));
    for (size_t i = 0; i < std::size(VolumeSteps); ++i)
        if (VolumeSteps[i] == percent) return Captions[i];
    return Caption::Volume100;
}

PlayerSettings ParsePlayerSettings(std::string_view text, std::string& message, const HostSettingLine& host) {
    PlayerSettings s;
    message.clear();
    if (text.size() > LargestSettingsFile || text.find('\0') != std::string_view::npos) {
        message = "not a settings file; using the defaults";
        return s;
    }
    std::string problems;
    size_t number = 0;
    bool volumeGiven = false;
    bool soundOff = false;  // the older on/off switch, where no volume is given
    while (!text.empty()) {
        // Counts blank, comment and overlong lines too, so the number in a complaint is the line's
        // place in the file.
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all that is left, and the emptied `text` ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.size() > LongestLine) {
            Complain(problems, number, "too long");
            continue;
        }
        line = TrimSetting(line);
        if (line.empty() || line.front() == '#') continue;
        // Splits at the first '=', so a value may itself contain one.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            Complain(problems, number, "no '='");
            continue;
        }
        const std::string_view name = TrimSetting(line.substr(0, eq)), value = TrimSetting(line.substr(eq + 1));
        bool ok = true;
        if (name == "shadow") ok = ParseSwitch(value, s.Shadow);
        else if (name == "circle") ok = ParseSwitch(value, s.Circle);
        else if (name == "wall") ok = ParseSwitch(value, s.Wall);
        else if (name == "fullscreen") ok = ParseSwitch(value, s.Fullscreen);
        else if (name == "replays") ok = ParseSwitch(value, s.Replays);
        else if (name == "language") ok = ParseLanguage(value, s.Lang);
        else if (name == "volume") ok = volumeGiven = ParseVolume(value, s.Volume);
        else if (name == "sound") {
            bool on = true;
            ok = ParseSwitch(value, on);
            // Only noted here and applied after the loop, so the order of the sound and volume
            // lines does not matter.
            if (ok) soundOff = !on;
        } else if (name == "scale") {
            int scale = -1;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
            ok = ec == std::errc() && p == value.data() + value.size() && scale >= 0 && scale <= LargestSavedScale;
            if (ok) s.Scale = scale;
        } else {
            // An empty hook counts as false, so without a host an unknown name is reported.
            ok = host && host(name, value);
        }
        if (!ok) Complain(problems, number, "'" + std::string(name.substr(0, 40)) + "' cannot be used");
    }
    // With "sound = off" and "volume = 50" the volume stays 50; with "sound = off" alone it
    // becomes 0.
    if (soundOff && !volumeGiven) s.Volume = 0;
    if (!problems.empty()) message = problems + "; the defaults are used there";
    return s;
}

std::string FormatPlayerSettings(const PlayerSettings& s) {
    auto sw = [](bool on) { return on ? "on" : "off"; };
    std::string out = "# KorrivanRound keeps its settings here; the Keys dialog writes the key lines.\n";
    // The std::string at the front is needed: `sw` returns a plain char pointer, and two of those
    // cannot be joined with +.
    out += std::string("shadow = ") + sw(s.Shadow) + "\ncircle = " + sw(s.Circle) + "\nwall = " + sw(s.Wall) + "\n";
    out += "scale = " + std::to_string(s.Scale) + "\nfullscreen = " + sw(s.Fullscreen) + "\n";
    out += "volume = " + VolumeText(s.Volume) + "\nlanguage = " + LanguageCode(s.Lang) + "\n";
    out += std::string("replays = ") + sw(s.Replays) + "\n";
    return out;
}
