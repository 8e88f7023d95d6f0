// Scripts of input events keyed by wait number: recorded games, and the fixtures of flow tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform/platform.h"

struct ScriptEvent {
    uint32_t Wait = 0;  // the wait, counted from 1, in which the event takes effect
    InputEvent Event;
    int Line = 0;
};

struct Script {
    std::optional<uint64_t> Seed;
    bool Online = false;  // recorded in a session: both fighters human, no score file
    std::vector<ScriptEvent> Events;  // in order of Wait, then of the file
};

// On failure `error` names the line.
bool ParseScript(std::string_view text, Script& out, std::string& error);
bool LoadScript(const std::string& path, Script& out, std::string& error);

// Script line of one event, without its wait number ("down z", "menu shadow").
std::string FormatScriptEvent(const InputEvent& e);
const char* KeyName(uint8_t vk);  // nullptr for a key scripts cannot name

struct ScriptRecorder {
    std::FILE* File = nullptr;
};
bool OpenRecorder(ScriptRecorder& r, const std::string& path, std::string& error);
void RecordSeed(ScriptRecorder& r, uint64_t seed, bool online = false);
void RecordEvent(ScriptRecorder& r, uint32_t wait, const InputEvent& e);
void CloseRecorder(ScriptRecorder& r);
