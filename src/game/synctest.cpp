/*
 * Checks that match steps give the same result when run again. A snapshot and the keys of each
 * frame are queued before its step; once Depth frames are held, the check starts from the oldest
 * snapshot, steps through all the queued keys and compares the outcome with the live game. The
 * queued frames must follow one another without a gap, or the re-run would take another course.
 */
#include "game/synctest.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "game/form.h"
#include "game/platform/files.h"
#include "game/state_dump.h"
#include "game/state_json.h"
#include "online/state_bytes.h"

namespace {

bool SameLocals(const MatchLocals& a, const MatchLocals& b) {
    return a.DashStarted == b.DashStarted && a.JumpRequest[0] == b.JumpRequest[0] &&
           a.JumpRequest[1] == b.JumpRequest[1] && a.WallStruck == b.WallStruck && a.Drift == b.Drift;
}

constexpr size_t NamedFields = 8;  // the message names this many; the files show the rest

// The paths of the values that differ between two dumps ("Players[1].X"), in the dump's order.
void ListDifferences(const StateJson& a, const StateJson& b, const std::string& at, std::vector<std::string>& out) {
    // Parsing gives negative and non-negative integers different types, and null differs from a
    // float, so 1 against -1 or a number against null is already listed here.
    if (a.type() != b.type()) {
        out.push_back(at);
    } else if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string key = at.empty() ? it.key() : at + "." + it.key();
            if (!b.contains(it.key())) out.push_back(key);
            else ListDifferences(*it, b[it.key()], key, out);
        }
    } else if (a.is_array()) {
        // Arrays of unequal length are named as a whole, such as "Segments", with no look at their
        // elements.
        if (a.size() != b.size()) {
            out.push_back(at);
            return;
        }
        for (size_t i = 0; i < a.size(); ++i) ListDifferences(a[i], b[i], at + "[" + std::to_string(i) + "]", out);
    } else if (a != b) {
        out.push_back(at);
    }
}

}  // namespace

void ClearSynctest(Synctest& t) { t.Frames.clear(); }

// To be called before the step that uses `k`, as the snapshot has to hold the state that step
// starts from.
void KeepSynctestFrame(Synctest& t, const GameState& g, const MatchLocals& m, const Keyboard& keys, FighterKeys k) {
    SynctestFrame& f = t.Frames.emplace_back();
    SaveMatchSnapshot(f.Before, g, m, keys);
    f.Keys = k;
}

bool CheckSynctestFrame(Synctest& t, const GameState& g, const MatchLocals& m, Form1& w) {
    // With Depth 3 the first comparison comes after the third frame, and each later frame drops
    // one and adds one. Depth must be at least 1, since front() needs a queued frame.
    if (t.Frames.size() < t.Depth) return true;
    // The re-run keeps this side's clock reading, which is no part of the step.
    auto again = std::make_unique<GameState>(g);
    CopyGameCourse(t.Frames.front().Before.State, *again);
    MatchLocals locals = t.Frames.front().Before.Locals;
    for (size_t i = 0; i < t.Frames.size(); ++i) {
        // Between two steps a frame's events change nothing in the state but the drawing switches.
        if (i > 0) again->DrawSettings = t.Frames[i].Before.State.DrawSettings;
        // `locals` carries over from step to step, as the live match's own values do.
        StepMatchFrame(*again, locals, t.Frames[i].Keys);
    }
    t.Frames.pop_front();
    ++t.Checked;
    if (EncodeGameState(*again) == EncodeGameState(g) && SameLocals(locals, m)) return true;
    const std::string first = DumpStateJson(g, w), second = DumpStateJson(*again, w);
    std::vector<std::string> fields;
    ListDifferences(StateJson::parse(first), StateJson::parse(second), "", fields);
    std::string named;
    for (size_t i = 0; i < fields.size() && i < NamedFields; ++i) named += (i ? ", " : "") + fields[i];
    if (fields.size() > NamedFields) named += " and " + std::to_string(fields.size() - NamedFields) + " more";
    // No listed path means the difference lies outside the dump: in the locals, or in state that
    // only the encoded bytes show.
    if (fields.empty()) named = SameLocals(locals, m) ? "a field the dump leaves out" : "the match's own values";
    t.Failed = true;
    const std::string wait = std::to_string(w.Host.WaitCount);
    t.Message = "synctest: wait " + wait + " run again from " + std::to_string(t.Depth) + " frames back differs in " + named;
    std::string why;
    const std::string files[2] = {"synctest-first-" + wait + ".json", "synctest-again-" + wait + ".json"};
    // The second file is tried only if the first was written, so `why` tells of the write that
    // failed.
    if (ReplaceFileInFolder(w.Host.OutFolder, files[0], first, why) &&
        ReplaceFileInFolder(w.Host.OutFolder, files[1], second, why)) {
        t.Message += "; wrote " + files[0] + " and " + files[1] + " in " + w.Host.OutFolder;
    } else {
        t.Message += "; cannot write " + files[0] + " and " + files[1] + " (" + why + ")";
        w.Host.OutputFailed = true;
    }
    return false;
}
