// Every game kept as a replay: written whole into the replays folder when it ends, under a
// name that gives its start and how it was played (offline, online, or watched online), the
// folder kept to the newest few. Only files named so are ever removed.
//     ScriptRecorder* r = BeginKeptReplay(k, commandLine, now);  // before StartUp
//     ... the game, with r as its recorder ...
//     FinishKeptReplay(k, g, w);                                  // once it has ended
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/script.h"

struct Form1;
struct GameState;

constexpr size_t KeptReplaysMost = 200;
constexpr uint64_t KeptReplaysMostBytes = uint64_t{50} << 20;

struct KeptReplays {
    std::string Folder;  // empty: nothing is kept
    bool On = false;
    ScriptRecorder Recorder;
    bool Recording = false;
    int64_t StartedAt = 0;  // seconds since the epoch; the name gives it in local time
    bool FailureTold = false;
    bool Watching = false;  // the game is an online session watched: its name says "watch"
    // The last notice, for a host that shows it in its window too.
    std::string Notice;
};

// A game is about to start: its replay is kept from here, after `commandLine` (the --record
// recording, or nullptr) in the chain of recorders. Returns the recorder to give the game.
ScriptRecorder* BeginKeptReplay(KeptReplays& k, ScriptRecorder* commandLine, int64_t now);
// The game is over: its replay is written whole (temporary file and rename) under a fresh
// name, and the folder pruned. A failure is told once (stderr and k.Notice); false then.
bool FinishKeptReplay(KeptReplays& k, const GameState& g, const Form1& w);

// What the name of a kept replay says: "2027-01-02_15-04-05_offline.replay" (or online,
// watch), a second game in the same second "..._offline-2.replay".
struct KeptReplayName {
    std::string When;  // "2027-01-02 15:04:05"
    std::string Mode;  // "offline", "online" or "watch"
    int Number = 1;
};
std::string FormatKeptReplayName(int64_t startedAt, const std::string& mode, int number);
// False for any name the game does not give.
bool ParseKeptReplayName(std::string_view name, KeptReplayName& out);

// Removes the oldest kept replays until at most `most` are left and they take at most
// `mostBytes`; the newest is always kept. Files of other names are never touched.
void PruneKeptReplays(const std::string& folder, size_t most, uint64_t mostBytes);

// One line of the list of kept replays.
struct KeptReplayEntry {
    std::string Name;  // the file's name in the folder
    std::string When;
    int Number = 1;
    std::string Mode;
    std::string Players;
    std::string Result;
    uint32_t Length = 0;  // waits
};
// The folder's kept replays, newest first, with what their first lines say of them.
std::vector<KeptReplayEntry> ListKeptReplays(const std::string& folder);

// The players and the result a replay gives for the game `g` ended with: the last match's.
std::string DescribePlayers(const GameState& g, bool online);
std::string DescribeResult(const GameState& g, const Form1& w);
