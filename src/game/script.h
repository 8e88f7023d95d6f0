// Scripts of input events keyed by wait number: recorded games, and the fixtures of flow tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform/files.h"
#include "game/platform/platform.h"
#include "state/high_score_table.h"

struct ScriptEvent {
    uint32_t Wait = 0;  // the wait, counted from 1, in which the event takes effect
    InputEvent Event;
    int Line = 0;
};

struct Script {
    std::optional<uint64_t> Seed;
    bool Online = false;  // recorded in a session: both fighters human, no score file
    // A kept replay's high-score table at its start: played back with it, no score file is touched.
    std::optional<HighScoreTable> Scores;
    // A kept replay's own account of itself, for the list of replays.
    std::string Players;
    std::string Result;
    uint32_t Length = 0;  // its last wait, as its writer knew it
    std::vector<ScriptEvent> Events;  // in order of Wait, then of the file
};

// What a script may be: far more than a recorded hour of mashing, far less than memory.
constexpr size_t MaxScriptBytes = size_t{4} << 20;
constexpr size_t MaxScriptLineBytes = 1024;

// On failure `error` names the line; `out` then holds what came before that line.
bool ParseScript(std::string_view text, Script& out, std::string& error);
// Reads a regular file, a pipe or "-" (standard input), within MaxScriptBytes.
bool LoadScript(const std::string& path, Script& out, std::string& error);
// A recording to watch: what a damaged file holds before the damage (a bad line, or the cut
// at MaxScriptBytes) is kept. False only when nothing can be read; `damage` says where the
// file stopped being readable, empty when it is whole.
bool LoadRecordingUpToDamage(const std::string& path, Script& out, std::string& damage, std::string& error);
// A script's pictures and dumps go to `folder`; none may replace one of the `kept` files
// (the scores, the script itself, the recording) or go through a symbolic link there now.
// On failure `error` names the line.
bool CheckScriptOutputs(const Script& s, const std::string& folder, const std::vector<std::string>& kept,
                        std::string& error);

// Script line of one event, without its wait number ("down z", "menu shadow").
std::string FormatScriptEvent(const InputEvent& e);
const char* KeyName(uint8_t vk);  // nullptr for a key scripts cannot name

// Each event is written as it happens and put in place at checkpoints, so that a crash keeps
// the game up to the last one. A failed write is told once on stderr and ends the recording;
// the game goes on.
struct ScriptRecorder {
    OutputFile File;
    std::string Path;
    uint32_t LastCheckpoint = 0;  // the wait of the last checkpoint
    // Kept in memory instead, within MaxScriptBytes (a kept replay, written whole at its end).
    bool InMemory = false;
    std::string Text;
    bool Full = false;  // the game outgrew MaxScriptBytes: the rest is not kept
    bool Online = false;
    uint32_t LastWait = 0;
    // A second recording of the same game, which takes every line this one takes.
    ScriptRecorder* Also = nullptr;
};
// About a minute of play between checkpoints.
constexpr uint32_t RecordingCheckpointWaits = 3600;
// On failure `error` says why; r.File.Refused tells a path that is no place for a recording
// from one whose writing failed.
bool OpenRecorder(ScriptRecorder& r, const std::string& path, std::string& error);
void OpenMemoryRecorder(ScriptRecorder& r);
void RecordSeed(ScriptRecorder& r, uint64_t seed, bool online = false);
// The table the game starts with: only kept replays (in memory) take it.
void RecordStartScores(ScriptRecorder& r, const HighScoreTable& t);
void RecordEvent(ScriptRecorder& r, uint32_t wait, const InputEvent& e);
// A text as a script line may hold it: printable, no comment mark, cut to fit.
std::string ScriptLineText(const std::string& text);
// False when the recording is not whole (a write or the close failed; told on stderr).
bool CloseRecorder(ScriptRecorder& r);
