/*
 * Replays recent match frames from a stored snapshot and compares the outcome with the live game.
 * For each frame the starting state and keys are queued before the step and the check runs after
 * it; once Depth frames are queued, a copy of the oldest state is stepped through all their keys.
 * The queue has to be emptied between matches, or the replay would run from one match into the
 * next.
 */
#include "game/synctest.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "game/form.h"
#include "game/state_dump.h"
#include "online/state_bytes.h"

namespace {

bool SameLocals(const MatchLocals& a, const MatchLocals& b) {
    return a.DashStarted == b.DashStarted && a.JumpRequest[0] == b.JumpRequest[0] &&
           a.JumpRequest[1] == b.JumpRequest[1] && a.WallStruck == b.WallStruck && a.Drift == b.Drift;
}

// The path of the first value that differs between two dumps ("Players[1].X").
std::string FirstDifference(const nlohmann::json& a, const nlohmann::json& b, const std::string& at) {
    // An empty result means equal. Objects parsed as nlohmann::json are sorted by key, so "first"
    // means first by name, not in the dump's written order.
    if (a.type() != b.type()) return at;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string key = at.empty() ? it.key() : at + "." + it.key();
            if (!b.contains(it.key())) return key;
            if (std::string d = FirstDifference(*it, b[it.key()], key); !d.empty()) return d;
        }
        return {};
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return at;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::string d = FirstDifference(a[i], b[i], at + "[" + std::to_string(i) + "]"); !d.empty()) return d;
        return {};
    }
    return a == b ? std::string() : at;
}

}  // namespace

void ClearSynctest(Synctest& t) { t.Frames.clear(); }

void KeepSynctestFrame(Synctest& t, const GameState& g, const MatchLocals& m, const Keyboard& keys, FighterKeys k) {
    SynctestFrame& f = t.Frames.emplace_back();
    SaveMatchSnapshot(f.Before, g, m, keys);
    f.Keys = k;
}

bool CheckSynctestFrame(Synctest& t, const GameState& g, const MatchLocals& m, const Form1& w) {
    if (t.Frames.size() < t.Depth) return true;
    // With Depth 3, after frame 12 this is the state before frame 10, stepped through the keys of
    // 10, 11 and 12. Working on copies leaves the live match untouched.
    auto again = std::make_unique<GameState>(t.Frames.front().Before.State);
    MatchLocals locals = t.Frames.front().Before.Locals;
    for (size_t i = 0; i < t.Frames.size(); ++i) {
        // Between two steps a frame's events change nothing in the state but the drawing switches.
        if (i > 0) again->DrawSettings = t.Frames[i].Before.State.DrawSettings;
        StepMatchFrame(*again, locals, t.Frames[i].Keys);
    }
    // Leaves Depth - 1 frames, so the next kept frame fills the queue again.
    t.Frames.pop_front();
    ++t.Checked;
    // The clock reading is no part of the step.
    again->LastTick = g.LastTick;
    // The encoded bytes decide; the slower JSON dumps are made only to name the field.
    if (EncodeGameState(*again) == EncodeGameState(g) && SameLocals(locals, m)) return true;
    std::string field = FirstDifference(nlohmann::json::parse(DumpStateJson(g, w)),
                                        nlohmann::json::parse(DumpStateJson(*again, w)), "");
    if (field.empty()) field = SameLocals(locals, m) ? "a field the dump leaves out" : "the match's own values";
    t.Failed = true;
    t.Message = "synctest: wait " + std::to_string(w.Host.WaitCount) + " run again from " + std::to_string(t.Depth) +
                " frames back differs in " + field;
    return false;
}
