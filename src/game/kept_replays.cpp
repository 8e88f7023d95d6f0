/*
 * Turns a finished game into a named text file and looks after the folder of them. BeginKeptReplay
 * decides whether to record and notes the start; after the game, FinishKeptReplay builds the text
 * from that recorder, picks a free name, writes it and prunes. The file name is the only index:
 * pruning and listing skip what ParseKeptReplayName refuses and sort by what it returns, so a
 * change to the format must be made in both the formatter and the parser.
 */
#include "game/kept_replays.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "game/form.h"
#include "state/game_state.h"
#include "game/round_end.h"
#include "game/match.h"
#include "game/platform/files.h"

namespace {

constexpr const char* ReplayExtension = ".replay";
// Has to hold each mode FinishKeptReplay can put in a name: a file with a mode absent here would
// be neither listed nor pruned.
constexpr const char* Modes[] = {"offline", "online", "watch"};
// Enough of a kept replay's start for its first lines: what the list shows.
constexpr size_t ListedBytes = 4096;

// Empty text is refused, which also lets the caller read the first character after this check.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The notice is replaced at each failure, but stderr gets only the first one for a given `k`.
void Tell(KeptReplays& k, const std::string& notice) {
    k.Notice = notice;
    if (k.FailureTold) return;
    std::fprintf(stderr, "korrivanround: %s\n", notice.c_str());
    k.FailureTold = true;
}

}  // namespace

// The time runs from year to second with leading zeros, so comparing two names as text compares
// their times. Number 1 adds no suffix.
std::string FormatKeptReplayName(int64_t startedAt, const std::string& mode, int number) {
    const std::time_t t = static_cast<std::time_t>(startedAt);
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &local);
    std::string name = std::string(when) + "_" + mode;
    if (number > 1) name += "-" + std::to_string(number);
    return name + ReplayExtension;
}

bool ParseKeptReplayName(std::string_view name, KeptReplayName& out) {
    // YYYY-MM-DD_HH-MM-SS_MODE[-N].replay
    const std::string_view ext = ReplayExtension;
    // 19 characters of time and one underscore make the 20; this check keeps the fixed positions
    // used below in range.
    if (name.size() < 20 + ext.size() || name.substr(name.size() - ext.size()) != ext) return false;
    const std::string_view when = name.substr(0, 19);
    constexpr int Digits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int i : Digits)
        if (when[i] < '0' || when[i] > '9') return false;
    if (when[4] != '-' || when[7] != '-' || when[10] != '_' || when[13] != '-' || when[16] != '-' || name[19] != '_')
        return false;
    std::string_view rest = name.substr(20, name.size() - 20 - ext.size());
    int number = 1;
    if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
        const std::string_view n = rest.substr(dash + 1);
        // Four digits at most cannot overflow the int, so the from_chars result needs no check.
        // With the test for 2 below, "-1", "-02" and a bare "-" are refused, leaving each number a
        // single spelling.
        if (!AllDigits(n) || n[0] == '0' || n.size() > 4) return false;
        std::from_chars(n.data(), n.data() + n.size(), number);
        if (number < 2) return false;
        rest = rest.substr(0, dash);
    }
    if (std::find(std::begin(Modes), std::end(Modes), rest) == std::end(Modes)) return false;
    // `out` is filled only after the last check, so a refused name leaves it as it was.
    out.When = std::string(when.substr(0, 10)) + " " + std::string(when.substr(11, 2)) + ":" +
               std::string(when.substr(14, 2)) + ":" + std::string(when.substr(17, 2));
    out.Mode = std::string(rest);
    out.Number = number;
    return true;
}

ScriptRecorder* BeginKeptReplay(KeptReplays& k, ScriptRecorder* commandLine, int64_t now) {
    k.Recording = k.On && !k.Folder.empty();
    if (!k.Recording) return commandLine;
    // One KeptReplays can serve several games: a fresh recorder drops the text and wait count of
    // the one before.
    k.Recorder = ScriptRecorder{};
    OpenMemoryRecorder(k.Recorder);
    k.StartedAt = now;
    if (!commandLine) return &k.Recorder;
    // The command line's recorder now points into `k`, so `k` must neither move nor go away while
    // the game records.
    commandLine->Also = &k.Recorder;
    return commandLine;
}

std::string DescribePlayers(const GameState& g, bool online) {
    if (online) return "two players online";
    if (g.ComDrivesBoth) return "Com vs Com";
    return g.PlayMode == PlayManVsMan ? "Man vs Man" : "Man vs Com";
}

std::string DescribeResult(const GameState& g, const Form1& w) {
    // Tested before the count: a game left in its third match says so, although two matches have
    // ended.
    if (w.Host.Running == Screen::Match || w.Host.Running == Screen::Paused) return "left during a match";
    if (w.Host.MatchesEnded == 0) return "no match played";
    const char* who = "draw";
    switch (DecideMatchResult(g)) {
        case MatchResult::Player1Wins: who = "1P won"; break;
        case MatchResult::Player2Wins: who = "2P won"; break;
        case MatchResult::Draw: break;
    }
    return std::string("last match: ") + who + ", points " + std::to_string(g.Players[0].Points) + " - " +
           std::to_string(g.Players[1].Points);
}

bool FinishKeptReplay(KeptReplays& k, const GameState& g, const Form1& w) {
    if (!k.Recording) return true;
    // Cleared before any work, so a second call writes no second file.
    k.Recording = false;
    ScriptRecorder& r = k.Recorder;
    if (r.LastWait == 0) return true;  // the game ended before it began
    std::string text = "# KorrivanRound replay\nplayers " + ScriptLineText(DescribePlayers(g, r.Online)) + "\nresult " +
                       ScriptLineText(DescribeResult(g, w)) + "\nlength " + std::to_string(r.LastWait) + "\n";
    // The recorder's own first line is dropped, as the text above already opens with one. If it
    // holds no newline, nothing is appended.
    const size_t firstLine = r.Text.find('\n');
    text.append(r.Text, firstLine == std::string::npos ? r.Text.size() : firstLine + 1);
    r.Text.clear();
    std::vector<FolderFile> files;
    std::string why;
    ListFolderFiles(k.Folder, files, why);
    std::string name;
    // The empty name forces a first pass; after that the number rises until no listed file has the
    // name. With "..._offline.replay" taken, the second pass gives "..._offline-2.replay".
    for (int n = 1; name.empty() || std::any_of(files.begin(), files.end(), [&](const FolderFile& f) { return f.Name == name; }); ++n)
        name = FormatKeptReplayName(k.StartedAt, k.Watching ? "watch" : r.Online ? "online" : "offline", n);
    // A failed write returns before the pruning, so no older replay is lost for one that was not
    // kept.
    if (!ReplaceFileInFolder(k.Folder, name, text, why)) {
        Tell(k, "cannot keep the replay of this game in " + k.Folder + " (" + why + ")");
        return false;
    }
    PruneKeptReplays(k.Folder, KeptReplaysMost, KeptReplaysMostBytes);
    return true;
}

void PruneKeptReplays(const std::string& folder, size_t most, uint64_t mostBytes) {
    std::vector<FolderFile> files;
    std::string why;
    if (!ListFolderFiles(folder, files, why)) return;
    struct Kept {
        std::string When;
        int Number;
        FolderFile File;
    };
    std::vector<Kept> kept;
    uint64_t bytes = 0;
    for (FolderFile& f : files) {
        KeptReplayName n;
        if (!ParseKeptReplayName(f.Name, n)) continue;
        bytes += f.Bytes;
        kept.push_back({n.When, n.Number, std::move(f)});
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        // Oldest first. The file name settles ties, such as an offline and an online game of the
        // same second, both numbered 1.
        return a.When != b.When ? a.When < b.When : a.Number != b.Number ? a.Number < b.Number : a.File.Name < b.File.Name;
    });
    size_t left = kept.size();
    // Stopping one short of the end spares the newest file, even if it alone exceeds `mostBytes`
    // or `most` is 0. With 203 files, a limit of 200 and bytes to spare, entries 0 to 2 go. A file
    // that cannot be removed still counts, so a newer one goes in its place.
    for (size_t i = 0; i + 1 < kept.size() && (left > most || bytes > mostBytes); ++i) {
        if (!RemoveFileInFolder(folder, kept[i].File.Name, why)) continue;
        --left;
        bytes -= kept[i].File.Bytes;
    }
}

std::vector<KeptReplayEntry> ListKeptReplays(const std::string& folder) {
    std::vector<KeptReplayEntry> list;
    std::vector<FolderFile> files;
    std::string why;
    if (!ListFolderFiles(folder, files, why)) return list;
    for (const FolderFile& f : files) {
        KeptReplayName n;
        if (!ParseKeptReplayName(f.Name, n)) continue;
        KeptReplayEntry e;
        e.Name = f.Name;
        e.When = n.When;
        e.Number = n.Number;
        e.Mode = n.Mode;
        ReadLimits limits;
        limits.MaxBytes = ListedBytes;
        limits.CutLonger = true;
        std::string text;
        Script s;
        // A file that cannot be read is still listed with what its name tells; its players and
        // result stay empty and its length 0.
        if (ReadWholeFile(folder + "/" + f.Name, limits, text, why) == ReadStatus::Read) {
            // Only the first lines are read: the cut is no damage here.
            ParseScript(text, s, why);
            e.Players = s.Players;
            e.Result = s.Result;
            e.Length = s.Length;
        }
        list.push_back(std::move(e));
    }
    std::sort(list.begin(), list.end(), [](const KeptReplayEntry& a, const KeptReplayEntry& b) {
        // The reverse of the pruning order: later times first, and within one second the higher
        // number first.
        return a.When != b.When ? a.When > b.When : a.Number > b.Number;
    });
    return list;
}
