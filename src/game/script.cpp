/*
 * Reads and writes the text form of a game's input. ParseScript takes the text line by line: words
 * such as seed and scores fill fields of the Script, and other lines are a wait number with an
 * event. Recording goes the other way: FormatScriptEvent words an event from the same name tables
 * the parser searches, and WriteRecording passes the line to memory or a file and along the chain
 * of recorders linked by Also. A recorder has to be opened first and given its seed and scores
 * before an event, because the parser refuses them later.
 */
#include "game/script.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "game/platform/files.h"
#include "scores/high_scores.h"

namespace {

struct NamedKey {
    const char* Name;
    uint8_t Code;
};

// Serves both directions: LookUpKey reads names, KeyName writes them. A key without a row cannot
// be scripted and is left out of recordings, and renaming one makes older scripts unreadable.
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
    {"circle", MenuItem::Circle},   {"wall", MenuItem::Wall},     {"pause", MenuItem::Pause},
};

struct NamedButton {
    const char* Name;
    PadButton Button;
};

// A new PadButton needs a row here: PadButtonName falls back to "south", so a recording would
// replay another button. The menu table has the same rule, with "menu end" as the fallback.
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

// A token as an error message shows it: quoted, and cut short, so that a huge token in a
// hostile file does not flood the terminal.
std::string Quote(std::string_view token) {
    constexpr size_t Shown = 32;
    std::string q = "'";
    // Control characters become '?'. The cast keeps bytes from 0x80 up, as in UTF-8 text, from
    // counting as negative and being replaced too.
    for (char c : token.substr(0, Shown)) q += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return q + (token.size() > Shown ? "...'" : "'");
}

// The '\r' lets files with Windows line ends parse like others.
bool IsTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words are views into the line, not copies: they are valid only as long as the script text,
// and ParseScript uses their addresses to find where a free text begins. Runs of blanks yield no
// empty words.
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

// The whole token must be the number: "12x", "+5" and a value too large for T are refused, as is
// "-1" for an unsigned T.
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

// What is wrong with the number of words after words[at - 1], which takes `wanted` of them
// (`what`); empty when there are as many.
std::string CountWords(const std::vector<std::string_view>& words, size_t at, size_t wanted, const char* what) {
    // `at` must be at least 1, as the word before it is the verb. For "5 down z x", with at = 2
    // and wanted = 1, words[3], the "x", is the one too many.
    const std::string_view verb = words[at - 1];
    if (words.size() < at + wanted) return std::string("expected ") + what + " after " + Quote(verb);
    if (words.size() == at + wanted) return {};
    if (wanted == 0) return Quote(verb) + " takes nothing after it, not " + Quote(words[at]);
    return Quote(verb) + " takes " + what + ", and " + Quote(words[at + wanted]) + " is one word too many";
}

// Parses "EVENT ARGS" of one line into e; an empty string means success.
std::string ParseEvent(const std::vector<std::string_view>& words, InputEvent& e) {
    // The caller must have made sure of at least two words. On an error e may be partly filled, so
    // it must not be used then.
    std::string_view verb = words[1];
    if (verb == "down" || verb == "up") {
        if (std::string why = CountWords(words, 2, 1, "one key"); !why.empty()) return why;
        e.Type = verb == "down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        if (!LookUpKey(words[2], e.Key)) return "unknown key " + Quote(words[2]);
        return {};
    }
    if (verb == "menu") {
        if (std::string why = CountWords(words, 2, 1, "one menu item"); !why.empty()) return why;
        e.Type = InputEvent::Kind::Menu;
        if (!LookUpMenuItem(words[2], e.Item)) return "unknown menu item " + Quote(words[2]);
        return {};
    }
    if (verb == "close") {
        if (std::string why = CountWords(words, 2, 0, "nothing"); !why.empty()) return why;
        e.Type = InputEvent::Kind::Close;
        return {};
    }
    if (verb == "shot" || verb == "state") {
        if (std::string why = CountWords(words, 2, 1, "a file name"); !why.empty())
            return words.size() > 3 ? why + " (a file name here has no spaces)" : why;
        // Scripts are shared: they write only inside the folder the player named.
        if (!IsPlainRelativePath(words[2]))
            return Quote(verb) + " needs a file name inside the output folder (no '..', not absolute), not " +
                   Quote(words[2]);
        e.Type = verb == "shot" ? InputEvent::Kind::Shot : InputEvent::Kind::State;
        // Copied, because the word only points into the script text, which may be gone when the
        // event is played.
        e.Path = std::string(words[2]);
        return {};
    }
    if (verb == "pad") {
        // pad N connect | disconnect | down BUTTON | up BUTTON, N being 1 or 2
        if (words.size() < 4) return "expected 'pad N connect', 'pad N disconnect' or 'pad N down|up BUTTON'";
        unsigned n = 0;
        if (!ParseNumber(words[2], n) || n < 1 || n > PadCount) return "pad number must be 1 or 2, not " + Quote(words[2]);
        // Scripts count pads from 1, events from 0: "pad 2" is stored as 1, and FormatScriptEvent
        // adds the 1 back.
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
            return "unknown pad button " + Quote(words[4]);
        }
        return "expected 'pad N connect', 'pad N disconnect' or 'pad N down|up BUTTON'";
    }
    return "unknown event " + Quote(verb);
}

// "scores" and each category's three entries as stage and points, first place first.
std::string ParseScoresLine(const std::vector<std::string_view>& words, Script& out) {
    // Stage and points for four categories of three places, 24 numbers in all.
    constexpr size_t Numbers = 2 * 4 * 3;
    if (words.size() != 1 + Numbers) return "expected 'scores' and 24 numbers (stage and points of each entry)";
    HighScoreTable t;
    for (size_t i = 0; i < Numbers / 2; ++i) {
        int stage = 0;
        int32_t points = 0;
        if (!ParseNumber(words[1 + 2 * i], stage) || !ParseNumber(words[2 + 2 * i], points) || stage < 0 ||
            stage > MaxScoreStage || points < 0 || points > MaxScorePoints)
            return "a score entry out of range: " + Quote(words[1 + 2 * i]) + " " + Quote(words[2 + 2 * i]);
        // Entry i belongs to category i / 3 and place i % 3. Entry 7, for example, is read from
        // words 15 and 16 and becomes the second place of category 2.
        t.HighScoreStages[i / 3][i % 3] = static_cast<int16_t>(stage);
        t.HighScorePoints[i / 3][i % 3] = points;
    }
    // Handed over only when all entries have passed, so a bad line leaves no half-filled table.
    out.Scores = t;
    return {};
}

}  // namespace

// An empty text is a valid script without events. On an error `out` keeps what the earlier lines
// gave, which LoadRecordingUpToDamage relies on.
bool ParseScript(std::string_view text, Script& out, std::string& error) {
    out = Script{};
    // One event a line at most: reserved once, a long recording takes no more than it needs.
    out.Events.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    int lineNumber = 0;
    uint32_t lastWait = 0;
    size_t pos = 0;
    // With pos equal to the size there is one last, empty line to look at, as after a final
    // newline; pos then moves past the size and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        // Measured before the comment is cut off, so a long comment counts as well.
        if (line.size() > MaxScriptLineBytes)
            return fail("longer than " + std::to_string(MaxScriptLineBytes) + " characters");
        // A '#' starts a comment anywhere in a line, even within the text of a players or result
        // line; ScriptLineText removes it from such texts for this reason.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        while (!line.empty() && IsTrailingSpace(line.back())) line.remove_suffix(1);
        std::vector<std::string_view> words = SplitWords(line);
        if (words.empty()) continue;
        if (words[0] == "seed") {
            uint64_t seed = 0;
            if (std::string why = CountWords(words, 1, 1, "one whole number"); !why.empty()) return fail(why);
            if (!ParseNumber(words[1], seed))
                return fail("'seed' needs a whole number from 0 to 18446744073709551615, not " + Quote(words[1]));
            if (!out.Events.empty() || out.Seed) return fail("'seed' must come first, once");
            out.Seed = seed;
            continue;
        }
        if (words[0] == "scores") {
            if (!out.Events.empty() || out.Scores) return fail("'scores' comes before the events, once");
            if (std::string why = ParseScoresLine(words, out); !why.empty()) return fail(why);
            continue;
        }
        if (words[0] == "length") {
            // A Length of 0 means none was given yet, which is why 0 itself is refused. Unlike the
            // seed, this line may follow events.
            if (out.Length || words.size() != 2 || !ParseNumber(words[1], out.Length) || out.Length == 0)
                return fail("expected 'length N' (the last wait), once");
            continue;
        }
        if (words[0] == "players" || words[0] == "result") {
            // An empty string marks a text not given yet, so the same word cannot set it twice.
            std::string& text = words[0] == "players" ? out.Players : out.Result;
            if (!text.empty() || words.size() < 2) return fail(Quote(words[0]) + " takes a text, once");
            // Takes the rest of the line from the second word on, with its inner spacing as
            // written. The subtraction works because the words are views into `line`.
            text = std::string(line.substr(static_cast<size_t>(words[1].data() - line.data())));
            continue;
        }
        if (words[0] == "online") {
            if (words.size() != 1 || !out.Events.empty() || out.Online) return fail("'online' stands alone, before the events, once");
            out.Online = true;
            continue;
        }
        uint32_t wait = 0;
        if (!ParseNumber(words[0], wait) || wait == 0)
            return fail("expected a wait number from 1, then an event, not " + Quote(words[0]));
        if (words.size() < 2) return fail("expected an event after the wait number");
        // Equal waits are allowed, so several events can share one: after "5 down z", "5 down x"
        // is accepted and "4 up z" is refused.
        if (wait < lastWait) return fail("wait " + std::to_string(wait) + " comes after wait " + std::to_string(lastWait));
        ScriptEvent se;
        se.Wait = wait;
        // Kept so that CheckScriptOutputs can name the line long after parsing.
        se.Line = lineNumber;
        if (std::string why = ParseEvent(words, se.Event); !why.empty()) return fail(why);
        out.Events.push_back(se);
        lastWait = wait;
        if (end == text.size()) break;
    }
    return true;
}

bool LoadScript(const std::string& path, Script& out, std::string& error) {
    ReadLimits limits;
    limits.MaxBytes = MaxScriptBytes;
    limits.Pipes = true;
    std::string text, why;
    if (ReadWholeFile(path, limits, text, why) != ReadStatus::Read) {
        error = "cannot read script file '" + path + "' (" + why + ")";
        return false;
    }
    if (!ParseScript(text, out, error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

// False only when the file cannot be read. A damaged recording still returns true, with the events
// before the damage in `out` and the reason in `damage`.
bool LoadRecordingUpToDamage(const std::string& path, Script& out, std::string& damage, std::string& error) {
    ReadLimits limits;
    limits.MaxBytes = MaxScriptBytes;
    limits.CutLonger = true;
    std::string text, why;
    damage.clear();
    if (ReadWholeFile(path, limits, text, why) != ReadStatus::Read) {
        error = "cannot read the recording '" + path + "' (" + why + ")";
        return false;
    }
    // A parse error wins over the size, so a file cut in the middle of a line reports that line if
    // it no longer parses. One of exactly MaxScriptBytes counts as cut too.
    if (!ParseScript(text, out, why)) damage = why;
    else if (text.size() >= MaxScriptBytes) damage = "cut at " + std::to_string(MaxScriptBytes) + " bytes";
    return true;
}

// Only shots and states name files to write, so other events are passed over, as are empty names
// in `kept`. The first conflict found ends the check.
bool CheckScriptOutputs(const Script& s, const std::string& folder, const std::vector<std::string>& kept,
                        std::string& error) {
    for (const ScriptEvent& e : s.Events) {
        if (e.Event.Type != InputEvent::Kind::Shot && e.Event.Type != InputEvent::Kind::State) continue;
        for (const std::string& k : kept) {
            if (k.empty() || !SameFile(folder + "/" + e.Event.Path, k)) continue;
            error = "line " + std::to_string(e.Line) + ": " + Quote(e.Event.Path) + " would replace '" + k +
                    "', which this run reads or keeps";
            return false;
        }
        // Told now rather than when the game reaches the line; one made meanwhile is refused then.
        if (const std::string link = FirstLinkInFolder(folder, e.Event.Path); !link.empty()) {
            error = "line " + std::to_string(e.Line) + ": " + Quote(e.Event.Path) +
                    (link == e.Event.Path ? " is a symbolic link" : " goes through the symbolic link " + Quote(link)) +
                    ", which the game never writes through";
            return false;
        }
    }
    return true;
}

// Returns null for a key that scripts have no name for; callers must check before making a string
// of it.
const char* KeyName(uint8_t vk) {
    for (const NamedKey& k : ScriptKeys)
        if (k.Code == vk) return k.Name;
    return nullptr;
}

// Gives the text ParseEvent reads back, without the wait number in front. A key event must have a
// key listed in ScriptKeys, as a string cannot be made from the null KeyName returns otherwise;
// RecordEvent tests this beforehand.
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

void OpenMemoryRecorder(ScriptRecorder& r) {
    r.InMemory = true;
    // The heading starts with '#', so the parser skips it as a comment.
    r.Text = "# KorrivanRound recording\n";
}

bool OpenRecorder(ScriptRecorder& r, const std::string& path, std::string& error) {
    r.Path = path;
    std::string why;
    if (!OpenOutputFile(r.File, path, why) || !WriteOutput(r.File, "# KorrivanRound recording\n", why)) {
        // The message is put together before CloseOutput, which is handed the same `why`.
        error = "cannot write the recording '" + path + "' (" + why + ")";
        CloseOutput(r.File, why);
        return false;
    }
    return true;
}

namespace {

// The first failed write is told; the recording stops there, the game goes on.
void WriteRecording(ScriptRecorder& r, const std::string& line) {
    // The rest of the chain is served first, so a recorder that is full or has failed does not
    // keep the line from the others.
    if (r.Also) WriteRecording(*r.Also, line);
    if (r.InMemory) {
        // Once Full is set nothing more is added, not even a shorter line that would fit: a
        // recording with a gap would replay as a different game.
        if (r.Full || r.Text.size() + line.size() <= MaxScriptBytes) {
            if (!r.Full) r.Text += line;
            return;
        }
        r.Full = true;
        std::fprintf(stderr, "korrivanround: the game outgrew a replay's %zu bytes; its replay keeps it up to here\n",
                     MaxScriptBytes);
        return;
    }
    std::string why;
    // Nothing to tell when no file is open, when an earlier write has failed, or when this one
    // succeeds.
    if (r.File.Handle < 0 || r.File.Failed || WriteOutput(r.File, line, why)) return;
    std::fprintf(stderr, "korrivanround: cannot write the recording '%s' (%s); it stops here\n", r.Path.c_str(),
                 why.c_str());
}

}  // namespace

// Makes a text that survives the trip through a players or result line: control characters and '#'
// become spaces, so "a#b" turns into "a b". What would end up empty becomes "-", since the parser
// refuses a line without a text.
std::string ScriptLineText(const std::string& text) {
    constexpr size_t Longest = 200;
    std::string out;
    for (char c : text.substr(0, Longest)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '#' ? ' ' : c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "-" : out;
}

void RecordSeed(ScriptRecorder& r, uint64_t seed, bool online) {
    // The flag has to be set on each recorder here; the line itself is passed along by
    // WriteRecording.
    for (ScriptRecorder* k = &r; k; k = k->Also) k->Online = online;
    WriteRecording(r, "seed " + std::to_string(seed) + "\n" + (online ? "online\n" : ""));
}

void RecordStartScores(ScriptRecorder& r, const HighScoreTable& t) {
    if (r.Also) RecordStartScores(*r.Also, t);
    // Only recordings in memory carry the scores; the call above has already given the rest of the
    // chain its turn.
    if (!r.InMemory) return;
    std::string line = "scores";
    // Same order as ParseScoresLine reads: category by category, first place first, the stage
    // before the points.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            line += " " + std::to_string(t.HighScoreStages[c][k]) + " " + std::to_string(t.HighScorePoints[c][k]);
    // The chain is unhooked during the write. Otherwise WriteRecording would pass this line on,
    // and the next recorder in memory would hold it twice, which the parser refuses.
    ScriptRecorder* also = std::exchange(r.Also, nullptr);
    WriteRecording(r, line + "\n");
    r.Also = also;
}

void RecordEvent(ScriptRecorder& r, uint32_t wait, const InputEvent& e) {
    bool isKey = e.Type == InputEvent::Kind::KeyDown || e.Type == InputEvent::Kind::KeyUp;
    if (isKey && !KeyName(e.Key)) return;  // the game never reads it
    // Pictures and dumps are the replayer's business, not part of the game.
    if (e.Type == InputEvent::Kind::Shot || e.Type == InputEvent::Kind::State) return;
    // Each recorder in the chain notes the last wait, including one whose text is already full.
    for (ScriptRecorder* k = &r; k; k = k->Also) k->LastWait = wait;
    WriteRecording(r, std::to_string(wait) + " " + FormatScriptEvent(e) + "\n");
    // The subtraction is unsigned, so waits must not run backwards. The checkpoint concerns r's
    // own file alone, not the recorders behind Also.
    if (wait - r.LastCheckpoint < RecordingCheckpointWaits || r.File.Handle < 0 || r.File.Failed) return;
    r.LastCheckpoint = wait;
    std::string why;
    if (!PlaceOutput(r.File, why))
        std::fprintf(stderr, "korrivanround: cannot write the recording '%s' (%s); it stops here\n", r.Path.c_str(),
                     why.c_str());
}

// Closes r alone; a recorder behind Also needs its own call. Without an open file the answer is
// whether the recording had come through without a failure.
bool CloseRecorder(ScriptRecorder& r) {
    if (r.File.Handle < 0) return !r.File.Failed;
    std::string why;
    // Noted before closing, because closing can fail as well: a failure from an earlier write has
    // been told already and is not printed again.
    const bool failedBefore = r.File.Failed;
    if (CloseOutput(r.File, why)) return true;
    if (!failedBefore)
        std::fprintf(stderr, "korrivanround: cannot write the recording '%s' (%s)\n", r.Path.c_str(), why.c_str());
    return false;
}
