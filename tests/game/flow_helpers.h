// Scripted runs of the screens: key events and state dumps by wait number, read back as
// JSON.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

// Frames of the transitions, as the tile wipes and banners step.
constexpr uint32_t Wipe6Frames = 19;   // 0, 6, ..., 108
constexpr uint32_t Wipe5Frames = 23;   // 0, 5, ..., 110
constexpr uint32_t Wipe10Frames = 12;  // 0, 10, ..., 110
constexpr uint32_t BannerFrames = 101; // 100 down to 0
// A mode chosen on the title: wipe, the 500 ms pause, wipe.
constexpr uint32_t ModeStartWaits = Wipe6Frames + 1 + Wipe5Frames;
// The title frames that pick Single Game from start-up: the down arrow held until the
// cursor reaches it (frames 14 and 28), Space in frame 30; the setup screen's first
// frame is then the wait after the two wipes.
constexpr uint32_t SetupFirstFrame = 30 + ModeStartWaits + 1;

struct FlowRun {
    HeadlessGame Game;
    std::string Dir;
    std::map<uint32_t, StateJson> Dumps;

    explicit FlowRun(const std::string& name) : Dir(MakeTempDir(name)) { Game.W().Host.OutFolder = Dir; }

    // Events as (wait, "down space") pairs in any order; a state is dumped at each of
    // `dumpWaits`, showing the game as the frames before that wait left it.
    std::string Script(std::vector<std::pair<uint32_t, std::string>> events, const std::vector<uint32_t>& dumpWaits) {
        for (uint32_t wait : dumpWaits) events.push_back({wait, "state " + std::to_string(wait) + ".json"});
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [wait, event] : events) text += std::to_string(wait) + " " + event + "\n";
        return text;
    }

    void Play(std::vector<std::pair<uint32_t, std::string>> events, const std::vector<uint32_t>& dumpWaits) {
        Game.Play(Script(std::move(events), dumpWaits));
        ReadDumps(dumpWaits);
    }

    // For screens run directly on a hand-made state.
    void Attach(std::vector<std::pair<uint32_t, std::string>> events, const std::vector<uint32_t>& dumpWaits) {
        std::string error;
        ASSERT_TRUE(ParseScript(Script(std::move(events), dumpWaits), Game.Events, error)) << error;
        Game.W().Host.Playback = &Game.Events;
        Game.W().Host.PlaybackNext = 0;
        Game.W().Host.PlaybackEnded = false;
        Game.W().Host.EndWhenPlaybackEnds = true;
    }

    void ReadDumps(const std::vector<uint32_t>& dumpWaits) {
        for (uint32_t wait : dumpWaits) {
            Dumps[wait] = ReadStateDump(DumpPath(wait));
            if (Dumps[wait].empty()) ADD_FAILURE() << "no state was dumped at wait " << wait;
        }
    }

    // The dump at `wait`: At(w)["GameMode"], At(w)["Players"][1]["ComStrength"].
    StateJson& At(uint32_t wait) { return Dumps[wait]; }
    std::string ScreenAt(uint32_t wait) { return Dumps[wait].value("Screen", ""); }

    std::string DumpPath(uint32_t wait) const { return Dir + "/" + std::to_string(wait) + ".json"; }
};

// The first dumped wait at or after `from` whose state satisfies `match`; 0 if none.
template <typename Pred>
uint32_t FirstDump(const FlowRun& run, uint32_t from, Pred match) {
    for (const auto& [wait, json] : run.Dumps)
        if (wait >= from && match(json)) return wait;
    return 0;
}

// Waits from, from + step, ... up to `to`.
inline std::vector<uint32_t> Every(uint32_t step, uint32_t from, uint32_t to) {
    std::vector<uint32_t> waits;
    for (uint32_t w = from; w <= to; w += step) waits.push_back(w);
    return waits;
}

// Key events of a key held from wait `from` up to (not including) wait `until`.
inline std::vector<std::pair<uint32_t, std::string>> Hold(const std::string& key, uint32_t from, uint32_t until) {
    return {{from, "down " + key}, {until, "up " + key}};
}

inline std::vector<std::pair<uint32_t, std::string>> Join(
    std::initializer_list<std::vector<std::pair<uint32_t, std::string>>> parts) {
    std::vector<std::pair<uint32_t, std::string>> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Title frames 1 to 30 that choose Single Game (see SetupFirstFrame).
inline std::vector<std::pair<uint32_t, std::string>> ChooseSingleGame() {
    return Join({Hold("down", 1, 29), Hold("space", 30, 31)});
}
