// KorrivanRound: two round fighters knock each other off a side-view stage.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow.h"
#include "game/form.h"
#include "game/kept_replays.h"
#include "state/game_state.h"
#include "game/platform/files.h"
#include "game/platform/headless.h"
#include "hosts/net/online_start.h"
#include "hosts/desktop/fonts.h"
#include "hosts/desktop/settings.h"
#include "hosts/desktop/window.h"
#include "game/script.h"
#include "game/synctest.h"
#include "game/theatre_controls.h"
#include "online/session.h"

namespace {

// What the options asked for, with the defaults of a plain windowed game. Zero in Frames, Scale
// and Synctest means the option was not given, which is why the parser refuses 0 for them. The
// Given flags exist where the value alone cannot tell whether the player named it.
struct CommandLine {
    bool Headless = false;
    bool Demo = false;
    std::string ScriptPath;
    std::string RecordPath;
    std::string ReplayPath;  // the theatre
    bool KeepReplay = false;  // headless: keep the games as replays all the same
    std::string ScoresPath = DefaultScoresPath;
    bool ScoresGiven = false;
    bool Installed = false;
    std::string InstalledProblem;  // why --installed keeps the scores in the working directory
    bool Mute = false;
    std::string OutFolder = ".";
    // Optional because 0 is a seed like any other; without one the script's seed is used.
    std::optional<uint64_t> Seed;
    uint64_t Frames = 0;
    int Scale = 0;
    OnlineOptions Online;
    bool InputDelayGiven = false;
    bool LobbyGiven = false;
    int Synctest = 0;
};

constexpr const char* Usage =
    "usage: korrivanround [--headless] [--script FILE] [--record FILE] [--seed N]\n"
    "                     [--scores FILE] [--out DIR] [--demo] [--frames N] [--scale N]\n"
    "                     [--host PORT | --join HOST:PORT | --join CODE] [--lobby H:P]\n"
    "                     [--public-name NAME] [--input-delay N] [--synctest N]\n"
    "                     [--mute] [--installed] [--replay FILE] [--keep-replay]\n"
    "  --script FILE   play a recorded script (FILE may be - for standard input)\n"
    "  --out DIR       the folder a script's shot and state files go to (default: here)\n"
    "  --replay FILE   watch a recording\n"
    "  --demo          the computer plays both fighters; without --frames N it runs\n"
    "                  forever, with --headless too (stop it with Ctrl+C)\n";

// Takes the whole string or fails: "12x" stops at the x and is refused, as are a leading space or
// plus sign. A number too large for T is an error too, so T sets the outer bounds and callers
// check only narrower ones.
template <typename T>
bool ParseWhole(const char* s, T& v) {
    auto [end, ec] = std::from_chars(s, s + std::strlen(s), v);
    return ec == std::errc() && *end == '\0';
}

// Reads the options one by one, then checks their combinations once all are known, so their order
// does not matter. On false, `error` holds the reason and `cl` may be half filled. The later
// checks build on each other: the lobby and score paths must be settled before they are judged.
bool ParseCommandLine(int argc, char** argv, CommandLine& cl, std::string& error) {
    std::vector<std::string_view> seen;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // The last of two would win silently, and one of them was a mistake.
        if (std::find(seen.begin(), seen.end(), a) != seen.end() && a != "--help" && a != "-h") {
            error = std::string(a) + " is given twice; give it once";
            return false;
        }
        // Only option words land here, since `value` steps over what belongs to them; a file may
        // thus share its name with an option.
        seen.push_back(a);
        // Hands out the argument after the option and moves `i` onto it, so the loop does not read
        // it as an option. It may start with a dash, as in "--script -".
        auto value = [&](const char*& out) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = std::string(a) + (i + 1 >= argc ? " needs a value" : " needs a value, not an empty one");
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--headless") cl.Headless = true;
        else if (a == "--demo") cl.Demo = true;
        else if (a == "--script") { if (!value(v)) return false; cl.ScriptPath = v; }
        else if (a == "--record") { if (!value(v)) return false; cl.RecordPath = v; }
        else if (a == "--replay") { if (!value(v)) return false; cl.ReplayPath = v; }
        else if (a == "--keep-replay") cl.KeepReplay = true;
        else if (a == "--scores") { if (!value(v)) return false; cl.ScoresPath = v; cl.ScoresGiven = true; }
        else if (a == "--installed") cl.Installed = true;
        else if (a == "--mute") cl.Mute = true;
        else if (a == "--out") { if (!value(v)) return false; cl.OutFolder = v; }
        else if (a == "--seed") {
            uint64_t seed = 0;
            // Either failure ends in this one message, which replaces the one `value` wrote.
            if (!value(v) || !ParseWhole(v, seed)) { error = "--seed needs a whole number"; return false; }
            cl.Seed = seed;
        } else if (a == "--frames") {
            if (!value(v) || !ParseWhole(v, cl.Frames) || cl.Frames == 0) {
                error = "--frames needs a whole number from 1";
                return false;
            }
        } else if (a == "--scale") {
            if (!value(v) || !ParseWhole(v, cl.Scale) || cl.Scale < 1 || cl.Scale > 16) {
                error = "--scale needs a whole number from 1 to 16";
                return false;
            }
        } else if (a == "--host") {
            if (!value(v) || !ParseWhole(v, cl.Online.Port)) { error = "--host needs a UDP port from 0 to 65535"; return false; }
            // The same option twice is caught above; this catches one of each. `Wanted` is set
            // only after the test, so it works in both orders.
            if (cl.Online.Wanted) { error = "--host and --join: one of them, once"; return false; }
            cl.Online.Wanted = cl.Online.Host = true;
        } else if (a == "--join") {
            if (!value(v) || !ParseJoinAddress(v, cl.Online, error)) return false;
            if (cl.Online.Wanted) { error = "--host and --join: one of them, once"; return false; }
            cl.Online.Wanted = true;
        } else if (a == "--lobby") {
            if (!value(v) || !ParseLobbyTarget(v, cl.Online.Lobby, error)) {
                error = "--lobby needs HOST:PORT (" + error + ")";
                return false;
            }
            cl.LobbyGiven = true;
        } else if (a == "--public-name") {
            if (!value(v) || !ValidPublicName(v)) {
                error = "--public-name needs a name of 1 to 24 characters, no control characters";
                return false;
            }
            cl.Online.PublicName = v;
        } else if (a == "--input-delay") {
            if (!value(v) || !ParseWhole(v, cl.Online.InputDelay) || cl.Online.InputDelay > MaxInputDelay) {
                error = "--input-delay needs a whole number of frames from 0 to 8";
                return false;
            }
            cl.InputDelayGiven = true;
        } else if (a == "--synctest") {
            if (!value(v) || !ParseWhole(v, cl.Synctest) || cl.Synctest < 1 || cl.Synctest > 8) {
                error = "--synctest needs a whole number of frames from 1 to 8";
                return false;
            }
        } else if (a == "--help" || a == "-h") {
            // Ends the program as soon as it is met: a mistake before it is still reported, while
            // options after it are not looked at.
            std::fputs(Usage, stdout);
            std::exit(0);
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    if (cl.Online.Wanted && (cl.Demo || cl.Synctest)) {
        error = "an online session is played by two people: no --demo, no --synctest";
        return false;
    }
    if (cl.InputDelayGiven && !(cl.Online.Wanted && cl.Online.Host)) {
        error = "--input-delay is set by the host (with --host); the joiner plays with the host's";
        return false;
    }
    if (cl.Online.Wanted && cl.Online.ByCode && !cl.LobbyGiven) {
        // A code is looked up at the lobby of the settings file when none is given.
        std::string message;
        const Settings saved = LoadSettings(SettingsPath(), message);
        // A saved lobby that cannot be parsed is not reported here; CheckLobbyWanted below has the
        // last word. `LobbyGiven` stays false, so the rules for --lobby judge only what was typed.
        if (!saved.Lobby.empty()) ParseLobbyTarget(saved.Lobby, cl.Online.Lobby, message);
    }
    if (!CheckLobbyWanted(cl.Online, error)) return false;
    if (cl.LobbyGiven && !(cl.Online.Wanted && (cl.Online.Host || cl.Online.ByCode))) {
        error = "--lobby goes with --host (to get a code) or --join CODE";
        return false;
    }
    if (!cl.Online.PublicName.empty() && !(cl.Online.Host && cl.LobbyGiven)) {
        error = "--public-name lists a game hosted with --host and --lobby";
        return false;
    }
    // A path given with --scores wins over --installed. If no installed path can be had, the
    // default stays and the reason waits in `InstalledProblem` until there is a platform to tell
    // it through. This comes before the file comparisons below, which need the path really used.
    if (cl.Installed && !cl.ScoresGiven) {
        const std::string installed = InstalledScoresPath(cl.InstalledProblem);
        if (!installed.empty()) cl.ScoresPath = installed;
    }
    if (!cl.ReplayPath.empty() && (cl.Headless || cl.Demo || cl.Online.Wanted || !cl.ScriptPath.empty() ||
                                   !cl.RecordPath.empty() || cl.Synctest)) {
        error = "--replay watches a recording in the window: no --headless, --demo, --script, --record, online or --synctest";
        return false;
    }
    if (cl.Frames && !cl.Demo && cl.ScriptPath.empty()) {
        error = "--frames counts the frames of --demo or the waits of --script; give one of them";
        return false;
    }
    // Without a window nobody can play, so something else must drive the fighters.
    if (cl.Headless && !cl.Demo && cl.ScriptPath.empty()) {
        error = "--headless needs --script FILE or --demo";
        return false;
    }
    // A recording over the file it replays, or over the high scores, would lose both.
    if (!cl.RecordPath.empty() && (SameFile(cl.RecordPath, cl.ScoresPath) ||
                                   (!cl.ScriptPath.empty() && SameFile(cl.RecordPath, cl.ScriptPath)))) {
        error = "--record names the " + std::string(SameFile(cl.RecordPath, cl.ScoresPath) ? "score file" : "script");
        return false;
    }
    // Start-up saves the high scores: over the script, it would be lost before it is played.
    if (!cl.ScriptPath.empty() && SameFile(cl.ScriptPath, cl.ScoresPath)) {
        error = "--scores names the script";
        return false;
    }
    if (!IsFolder(cl.OutFolder)) {
        error = "--out names no folder: '" + cl.OutFolder + "'";
        return false;
    }
    return true;
}

// The list of kept replays asked for one: the game made way for the theatre; afterwards a
// fresh game starts at its title, whose online dialog and list start the next.
bool WatchAskedReplays(WindowPlatform& window, GlyphSource* glyphs, std::unique_ptr<GameState>& g,
                       std::unique_ptr<Form1>& w, const std::function<void()>& setUp) {
    bool written = true;
    std::string path, error;
    while (window.TakeReplayRequest(path)) {
        if (!WatchRecording(path, window, glyphs, error)) std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
        window.EndTheatre();
        // Leaves before `setUp`, so no new game is begun for a closing window; `g` and `w` still
        // hold the previous one.
        if (window.CloseRequested()) break;
        setUp();
        RunGame(*g, *w, StartUp(*g, *w, StartOptions{}));
        // Read before PlayDialogSessions, which may put another form in `w` and lose this flag.
        written = !w->Host.OutputFailed && written;
        // The call stands left of && so that it runs even after an earlier failure.
        written = PlayDialogSessions(window, g, w, setUp) && written;
    }
    return written;
}

}  // namespace

// Checks the command line and script, opens a platform, plays the first game and whatever the
// window asks for next, then closes the outputs. Exit codes: 0 for success, 1 for a window or
// output that failed, 2 for input refused, 3 for a synctest difference; an online session's own
// nonzero code is passed on.
int main(int argc, char** argv) {
    CommandLine cl;
    std::string error;
    if (!ParseCommandLine(argc, argv, cl, error)) {
        std::fprintf(stderr, "korrivanround: %s\n%s", error.c_str(), Usage);
        return 2;
    }
    Script script;
    // Loaded before a platform exists, so a bad script ends the run without a window flashing up.
    if (!cl.ScriptPath.empty() && !LoadScript(cl.ScriptPath, script, error)) {
        std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
        return 2;
    }
    if (!CheckScriptOutputs(script, cl.OutFolder, {cl.ScoresPath, cl.ScriptPath, cl.RecordPath}, error)) {
        std::fprintf(stderr, "korrivanround: %s, %s\n", cl.ScriptPath.c_str(), error.c_str());
        return 2;
    }
    // Past a file-size limit, or into a closed pipe, a write fails and is told, instead of the
    // game being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Platform> os;
    // Borrowed from `os`, which owns the platform. It stays null when headless, and the code below
    // tests it to learn whether there is a window.
    WindowPlatform* window = nullptr;
    if (cl.Headless) {
        os = std::make_unique<HeadlessPlatform>();
    } else {
        WindowOptions wo;
        wo.Scale = cl.Scale;
        wo.SettingsPath = SettingsPath();
        wo.Replaying = !cl.ScriptPath.empty();
        wo.Mute = cl.Mute;
        wo.ReplaysFolder = ReplaysFolder();
        std::unique_ptr<WindowPlatform> opened = OpenWindow(wo, error);
        if (!opened) {
            std::fprintf(stderr, "korrivanround: cannot open the window: %s\n", error.c_str());
            return 1;
        }
        // Taken before the move, which leaves `opened` empty.
        window = opened.get();
        os = std::move(opened);
    }
    std::string warning;
    std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource(warning);
    if (!warning.empty()) std::fprintf(stderr, "korrivanround: %s\n", warning.c_str());
    if (!cl.InstalledProblem.empty()) TellPlayer(os.get(), cl.InstalledProblem);

    // `window` cannot be null here, since the parser refuses --replay together with --headless.
    if (!cl.ReplayPath.empty()) {
        const bool watched = WatchRecording(cl.ReplayPath, *window, glyphs.get(), error);
        if (!watched) std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
        return watched ? 0 : 2;
    }

    // Every game played in the window is kept as a replay, and every game of a run that asks
    // (--keep-replay); a recording played back in the window and the demo are not.
    KeptReplays kept;
    // A game played by hand in the window is kept by default; a script, in the window or headless,
    // only with --keep-replay; a demo not even then.
    const bool keepWanted = !cl.Demo && (cl.KeepReplay || (window && cl.ScriptPath.empty()));
    if (keepWanted) {
        kept.Folder = ReplaysFolder();
        // The window can have keeping turned off, and then a missing folder is not worth a
        // warning.
        if (kept.Folder.empty() && (!window || window->KeepsReplays()))
            std::fprintf(stderr, "korrivanround: no folder to keep replays in (neither XDG_DATA_HOME nor HOME "
                                 "gives one that can be made)\n");
    }

    // Large: the pictures alone are three 240 kB arrays.
    std::unique_ptr<GameState> g;
    std::unique_ptr<Form1> w;
    // A fresh game, as at start-up; only the first plays the script. The game before it is kept.
    HostOptions host;
    host.ScoresPath = cl.ScoresPath;
    host.OutFolder = cl.OutFolder;
    host.Listening = !cl.Headless;  // only a window has sound
    // Replaces the game and its form with fresh ones. The old game's replay is finished first,
    // while both still exist; on the first call there is none. The window is asked anew each time
    // whether it keeps replays, and `kept.On` must be set before BeginKeptReplay uses `kept`.
    // Anything hung on the old form's Host, such as the demo or --record, does not carry over.
    auto setUpWith = [&](const HostOptions& options) {
        if (g) FinishKeptReplay(kept, *g, *w);
        g = std::make_unique<GameState>();
        w = std::make_unique<Form1>();
        InitHostSession(*w, os.get(), glyphs.get(), options);
        kept.On = keepWanted && (!window || window->KeepsReplays());
        w->Host.Recorder = BeginKeptReplay(kept, nullptr, static_cast<int64_t>(std::time(nullptr)));
    };
    auto setUp = [&] { setUpWith(host); };
    // A copy, so that `host` stays without a script for the games that follow.
    HostOptions first = host;
    if (!cl.ScriptPath.empty()) {
        first.Playback = &script;
        // Headless, nobody is there to go on playing after the script; with --demo the computer
        // does.
        first.EndWhenPlaybackEnds = cl.Headless && !cl.Demo;
        // --frames limits the script's waits or the demo's frames; with both a script and --demo,
        // it goes to the demo below.
        if (!cl.Demo) first.WaitLimit = cl.Frames;
    }
    setUpWith(first);

    ScriptRecorder recorder;
    if (!cl.RecordPath.empty()) {
        if (!OpenRecorder(recorder, cl.RecordPath, error)) {
            std::fprintf(stderr, "korrivanround: %s\n", error.c_str());
            return recorder.File.Refused ? 2 : 1;
        }
        // The replay recorder is stored in `Also` before its place on the Host is taken, so the
        // game is kept and recorded at once. This must follow `setUpWith`, which sets the Host's
        // recorder itself.
        recorder.Also = w->Host.Recorder;
        w->Host.Recorder = &recorder;
    }
    Synctest synctest;
    if (cl.Synctest) {
        synctest.Depth = static_cast<uint8_t>(cl.Synctest);
        w->Host.SyncCheck = &synctest;
    }
    DemoStats demo;
    if (cl.Demo) {
        demo.FrameLimit = cl.Frames;
        w->Host.Demo = &demo;
    }

    StartOptions start;
    // A seed from the command line overrides the script's.
    start.Seed = cl.Seed ? cl.Seed : script.Seed;
    start.Scores = script.Scores;
    start.Demo = cl.Demo;
    start.Online = script.Online;
    if (cl.Online.Wanted) {
        // In a window the session ends as one from the dialog does; headless, the run ends with it.
        bool written = true;
        // Only the window path reports through `written`, as it may go through several forms; a
        // headless session has one, whose OutputFailed is read below.
        const int code = window ? PlayWindowSessions(*window, cl.Online, start, g, w, setUp, written)
                                : PlayOnlineGame(*g, *w, cl.Online, start, cl.Headless);
        if (window) written = WatchAskedReplays(*window, glyphs.get(), g, w, setUp) && written;
        FinishKeptReplay(kept, *g, *w);
        // CloseRecorder comes first so that the recording is closed whatever else failed.
        const bool outputsWritten = CloseRecorder(recorder) && written && !w->Host.OutputFailed;
        // The session's own failure outranks a failed output.
        return code != 0 ? code : outputsWritten ? 0 : 1;
    }
    RunGame(*g, *w, StartUp(*g, *w, start));
    // Read now, because the calls below may replace `w`; their results are then joined to it, each
    // call standing first so that it is not skipped.
    bool outputsWritten = !w->Host.OutputFailed;

    // The window's online dialog: the game made way for a session; afterwards a fresh game
    // starts at its title, without the recording, script or demo of the first.
    if (window) outputsWritten = PlayDialogSessions(*window, g, w, setUp) && outputsWritten;
    if (window) outputsWritten = WatchAskedReplays(*window, glyphs.get(), g, w, setUp) && outputsWritten;

    // `setUpWith` finishes a replay only when another game follows, so the last one is finished
    // here.
    FinishKeptReplay(kept, *g, *w);
    // Every output asked for was told of when it failed; the exit code says so too.
    outputsWritten = CloseRecorder(recorder) && outputsWritten;
    if (cl.Demo && cl.Headless) {
        std::printf("frames %llu matches %llu falls %llu %llu points %lld %lld\n",
                    static_cast<unsigned long long>(demo.Frames), static_cast<unsigned long long>(demo.Matches),
                    static_cast<unsigned long long>(demo.Falls[0]), static_cast<unsigned long long>(demo.Falls[1]),
                    static_cast<long long>(demo.Points[0]), static_cast<long long>(demo.Points[1]));
        // The text may still sit in the buffer after printf, so a full disk or closed pipe shows
        // only on flushing. As SIGPIPE is ignored, the latter comes back as an error too.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "korrivanround: cannot write the summary (%s)\n", std::strerror(errno));
            outputsWritten = false;
        }
    }
    // A synctest that found a difference has said where; its run ends apart.
    if (synctest.Failed) return 3;
    if (cl.Synctest && cl.Headless) std::printf("synctest checked %llu frames\n", static_cast<unsigned long long>(synctest.Checked));
    return outputsWritten ? 0 : 1;
}
