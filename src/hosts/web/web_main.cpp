// KorrivanRound in a browser page: the desktop's start-up and screens, with the page as host.
// The page passes its options as arguments:
//   --headless        a virtual clock, as the desktop's --headless (for replaying scripts)
//   --script FILE     a script in the desktop's format, from the module's files
//   --replay FILE     a recording watched in the replay theatre instead of a game
//   --seed N          the random generator's seed
//   --scores FILE     the high-score file (the page keeps it in its local storage)
//   --texts           prints every text the pictures can show, one a line, '#' spelt out as
//                     the signs and digits it stands for, and ends (scripts/web cuts the
//                     fonts to these)
//   --captions        prints the captions the hosts' menus, dialogs and notices share, as JSON
//                     rows [日本語, English], and ends (scripts/web writes them into the page)
//   --font FILE, --bold-font FILE, --symbol-font FILE
//                     the font files the texts are drawn with: the game's face, its bold,
//                     and the face that lends the arrows and full-width punctuation
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/flow.h"
#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/captions.h"
#include "game/platform/text_fit.h"
#include "hosts/web/truetype_glyphs.h"
#include "hosts/web/web_platform.h"
#include "hosts/web/web_theatre.h"
#include "game/script.h"
#include "scores/high_scores.h"

namespace {

struct WebOptions {
    bool Headless = false;
    bool Texts = false;
    bool Captions = false;
    std::string ScriptPath;
    std::string ReplayPath;
    std::string ScoresPath = DefaultScoresPath;
    std::string FontPath;
    std::string BoldFontPath;
    std::string SymbolFontPath;
    std::optional<uint64_t> Seed;
};

bool ParseWebOptions(int argc, char** argv, WebOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--headless" || a == "--texts" || a == "--captions") {
            (a == "--texts" ? o.Texts : a == "--captions" ? o.Captions : o.Headless) = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "unknown option or missing value: '" + std::string(a) + "'";
            return false;
        }
        const char* v = argv[++i];
        if (a == "--script") o.ScriptPath = v;
        else if (a == "--replay") o.ReplayPath = v;
        else if (a == "--scores") o.ScoresPath = v;
        else if (a == "--font") o.FontPath = v;
        else if (a == "--bold-font") o.BoldFontPath = v;
        else if (a == "--symbol-font") o.SymbolFontPath = v;
        else if (a == "--seed") {
            uint64_t seed = 0;
            const auto [end, ec] = std::from_chars(v, v + std::strlen(v), seed);
            if (ec != std::errc() || *end != '\0') {
                error = "--seed needs a whole number";
                return false;
            }
            o.Seed = seed;
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    if (o.Headless && o.ScriptPath.empty()) {
        error = "--headless needs --script FILE";
        return false;
    }
    return true;
}

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadFontFile(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) bytes.clear();
    return bytes;
}

// What a room's '#' may print: a sign and digits.
constexpr std::string_view NumberCharacters = "+-0123456789";

void PrintTexts() {
    for (const TextRoom& room : TextRooms()) {
        std::string line;
        for (const char* c = room.Text; *c; ++c) {
            if (*c == '#') line += NumberCharacters;
            else line += *c;
        }
        std::printf("%s\n", line.c_str());
    }
}

// A JSON string: the captions hold no control characters.
std::string JsonText(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void PrintCaptions() {
    std::string out = "[";
    for (size_t i = 0; i < static_cast<size_t>(Caption::Count); ++i) {
        const auto c = static_cast<Caption>(i);
        out += std::string(i ? ",\n" : "") + "[" + JsonText(CaptionOf(c, Language::Japanese)) + "," +
               JsonText(CaptionOf(c, Language::English)) + "]";
    }
    std::printf("%s]\n", out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    WebOptions o;
    std::string error;
    if (!ParseWebOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
        return 2;
    }
    if (o.Texts || o.Captions) {
        o.Texts ? PrintTexts() : PrintCaptions();
        return 0;
    }
    Script script;
    if (!o.ScriptPath.empty() && !LoadScript(o.ScriptPath, script, error)) {
        std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
        return 2;
    }
    WebPlatform os;
    os.VirtualClock = o.Headless;
    std::string warning;
    FontFiles fonts{ReadFontFile(o.FontPath), ReadFontFile(o.BoldFontPath), ReadFontFile(o.SymbolFontPath)};
    std::unique_ptr<GlyphSource> glyphs = CreateTrueTypeGlyphSource(std::move(fonts), warning);
    if (!warning.empty()) std::fprintf(stderr, "korrivanround: %s\n", warning.c_str());

    if (!o.ReplayPath.empty()) {
        WebTheatreScreen theatre;
        if (WatchRecording(o.ReplayPath, theatre, glyphs.get(), error)) return 0;
        std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
        return 2;
    }

    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    HostOptions host;
    host.ScoresPath = o.ScoresPath;
    host.Listening = !o.Headless;  // a page somebody watches has sound
    if (!o.ScriptPath.empty()) {
        host.Playback = &script;
        host.EndWhenPlaybackEnds = o.Headless;
    }
    InitHostSession(*w, &os, glyphs.get(), host);
    w->Host.Scores.VettedByHost = true;
    StartOptions start;
    start.Seed = o.Seed ? o.Seed : script.Seed;
    start.Scores = script.Scores;
    RunGame(*g, *w, StartUp(*g, *w, start));
    return 0;
}
