// The replay theatre: whatever way it goes to a wait (forward, back, from a snapshot), it
// shows the state and the picture a straight replay has there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "game/state_dump.h"
#include "game/theatre_runs.h"
#include "long_recording.h"
#include "flow_helpers.h"

namespace {

// Goes to the given waits in turn, then leaves; keeps what each look showed.
struct ScriptedViewer : TheatreViewer {
    // Each look answers with the next of these, so a run of n moves that is not cut short gives n
    // + 1 looks.
    std::vector<uint32_t> Moves;
    size_t Next = 0;
    struct Seen {
        // What the theatre handed over, copied at once, so the test can compare the looks after
        // the run has moved on.
        uint32_t Wait;
        bool AtEnd;
        std::string Json;
        std::vector<Colour> Pixels;
    };
    std::vector<Seen> Looks;
    // DumpStateJson wants a whole form. This one stands in for the program's and gets only the
    // host fields that the view carries.
    std::unique_ptr<Form1> Form = std::make_unique<Form1>();

    // The look is recorded before the answer is given, so Looks[0] is where the theatre opens and
    // Looks[i + 1] is where Moves[i] led. When the moves run out, the answer 0 ends the viewing.
    uint32_t Look(const TheatreView& v) override {
        Form->Host.WaitCount = v.Wait;
        Form->Host.Running = v.Running;
        Form->Host.Menu = *v.Menu;
        Looks.push_back({v.Wait, v.AtEnd, DumpStateJson(*v.State, *Form),
                         std::vector<Colour>(v.Picture->Pixels.begin(), v.Picture->Pixels.end())});
        return Next < Moves.size() ? Moves[Next++] : 0;
    }
};

Script ParseRecording(const std::string& text) {
    Script s;
    std::string error;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A text that does
    // not parse fails the test here, though the script is still returned.
    EXPECT_TRUE(ParseScript(text, s, error)) << error;
    return s;
}

// The recording with a state dump at the end of each of `waits`, named by its wait.
std::string WithDumps(const std::string& recording, const std::set<uint32_t>& waits) {
    std::istringstream in(recording);
    std::string out, line;
    // Writes the dumps for waits below `before`. The captured iterator keeps its place between
    // calls, so each wait is dumped once, in rising order.
    auto dumpUpTo = [&, next = waits.begin()](uint32_t before) mutable {
        for (; next != waits.end() && *next < before; ++next)
            out += std::to_string(*next) + " state " + std::to_string(*next) + ".json\n";
    };
    while (std::getline(in, line)) {
        const bool event = !line.empty() && line[0] >= '0' && line[0] <= '9';
        // Dumps go in ahead of the first later event, so they follow all events of their own wait.
        // With waits 5 and 9 and events at 5 and 7, the order is event 5, dump 5, event 7, dump 9.
        if (event) dumpUpTo(static_cast<uint32_t>(std::stoul(line)));
        out += line + "\n";
    }
    // Waits at or after the last event have no later line to trigger them.
    dumpUpTo(UINT32_MAX);
    return out;
}

std::string ReadText(const std::string& path) {
    // Binary, as the text is compared byte for byte. A file that does not open reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The theatre holds plain pointers to the recording and the viewer, so both must live until the
// run ends. The caller keeps the theatre to read its counters afterwards.
void RunViewer(Theatre& t, const Script& recording, ScriptedViewer& viewer, uint32_t snapshotEvery) {
    t.Recording = &recording;
    t.Glyphs = &TestGlyphs();
    t.Viewer = &viewer;
    t.SnapshotEvery = snapshotEvery;
    RunTheatre(t);
}

}  // namespace

TEST(Theatre, SeeksAndStepsShowWhatAStraightReplayShows) {
    const std::string text = MakeLongRecording(12000, 3);
    const Script recording = ParseRecording(text);
    // Back and forth across matches, menus and snapshots; one step at a time around a few.
    ScriptedViewer seeking;
    // Seven of these moves go back, the last one all the way to wait 1. 20000 lies past the end of
    // the recording.
    seeking.Moves = {2, 5000, 4999, 4998, 5001, 11000, 700, 701, 699, 3000, 2999, 9001, 20000, 11999, 1};
    Theatre t;
    RunViewer(t, recording, seeking, 700);
    EXPECT_EQ(t.Last, 12000u);
    EXPECT_GE(t.Snapshots.size(), 8u);
    EXPECT_GT(t.Runs, 9u) << "back, or far ahead past a snapshot, a run starts from a snapshot";
    ASSERT_EQ(seeking.Looks.size(), seeking.Moves.size() + 1);
    // Looks[13] answers Moves[12], the jump to 20000.
    EXPECT_EQ(seeking.Looks[13].Wait, 12000u) << "past the end is the end";
    EXPECT_TRUE(seeking.Looks[13].AtEnd);

    std::set<uint32_t> waits;
    for (const auto& l : seeking.Looks) waits.insert(l.Wait);
    FlowRun straight("straight");
    straight.Game.Play(WithDumps(text, waits));
    // The same waits gone to straight ahead, from the start, without snapshots.
    ScriptedViewer ahead;
    // The first look is at wait 1 without any move, so the smallest wait is left out here;
    // otherwise there would be one look too many for the count below.
    ahead.Moves.assign(std::next(waits.begin()), waits.end());
    Theatre forward;
    RunViewer(forward, recording, ahead, UINT32_MAX);
    ASSERT_EQ(ahead.Looks.size(), waits.size());

    for (const auto& l : seeking.Looks) {
        EXPECT_EQ(l.Json, ReadText(straight.Dir + "/" + std::to_string(l.Wait) + ".json")) << "wait " << l.Wait;
        // The straight run supplies only state files, so pictures are compared with the forward
        // theatre's look at the same wait.
        const auto same = std::find_if(ahead.Looks.begin(), ahead.Looks.end(), [&](const auto& a) { return a.Wait == l.Wait; });
        ASSERT_NE(same, ahead.Looks.end());
        EXPECT_TRUE(same->Pixels == l.Pixels) << "the picture of wait " << l.Wait;
    }
}

TEST(Theatre, StepsForwardGoOnWithoutRunningAgain) {
    const Script recording = ParseRecording(MakeLongRecording(4000, 5));
    ScriptedViewer stepping;
    // 101 moves, which with the opening look make the 102 looks expected below.
    for (uint32_t wait = 2000; wait <= 2100; ++wait) stepping.Moves.push_back(wait);
    Theatre t;
    RunViewer(t, recording, stepping, 500);
    EXPECT_LE(t.Runs, 3u) << "the survey, wait 1, and at most one jump to wait 2000";
    ASSERT_EQ(stepping.Looks.size(), 102u);
    EXPECT_EQ(stepping.Looks.back().Wait, 2100u);
}

TEST(Theatre, ADamagedRecordingPlaysUpToTheDamage) {
    std::string text = MakeLongRecording(6000, 4);
    const size_t cut = text.find("\n3001 ");
    ASSERT_NE(cut, std::string::npos);
    const int badLine = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(cut), '\n')) + 2;
    const std::string damaged = text.substr(0, cut + 1) + "3001 jump z\n" + text.substr(cut + 1);
    const std::string dir = MakeTempDir("damaged");
    // The stream is a temporary: it closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(dir + "/damaged.replay", std::ios::binary) << damaged;

    Script recording;
    std::string damage, error;
    // Damage still counts as loaded: the good events are kept and the fault is described in
    // `damage`. Only `error` goes with a false result, as for the missing file at the end.
    ASSERT_TRUE(LoadRecordingUpToDamage(dir + "/damaged.replay", recording, damage, error)) << error;
    EXPECT_EQ(damage, "line " + std::to_string(badLine) + ": unknown event 'jump'");
    ASSERT_FALSE(recording.Events.empty());
    const uint32_t lastGood = recording.Events.back().Wait;
    EXPECT_LT(lastGood, 3001u);

    ScriptedViewer viewer;
    // The first move is past any end, so it lands on the last good wait; the second steps back
    // from there.
    viewer.Moves = {UINT32_MAX, lastGood - 1};
    Theatre t;
    RunViewer(t, recording, viewer, 500);
    EXPECT_EQ(t.Last, lastGood);
    ASSERT_EQ(viewer.Looks.size(), 3u);
    EXPECT_EQ(viewer.Looks[1].Wait, lastGood);
    EXPECT_TRUE(viewer.Looks[1].AtEnd);
    // Up to the damage it is the whole recording's game.
    FlowRun whole("whole");
    whole.Game.Play(WithDumps(text, {lastGood - 1}));
    EXPECT_EQ(viewer.Looks[2].Json, ReadText(whole.Dir + "/" + std::to_string(lastGood - 1) + ".json"));

    EXPECT_FALSE(LoadRecordingUpToDamage(dir + "/missing.replay", recording, damage, error));
    EXPECT_NE(error.find("missing.replay"), std::string::npos) << error;
}
