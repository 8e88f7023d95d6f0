#include "game/theatre_runs.h"

#include <algorithm>
#include <memory>

#include "game/flow.h"
#include "game/match_loop.h"
#include "game/script.h"
#include "scores/high_scores.h"

namespace {

// A wait past any recording: the run goes through to the end unseen.
constexpr uint32_t BeyondEveryWait = UINT32_MAX;

// One run of the recording, from its start or a snapshot, until it ends or gives way.
void RunRecordingOnce(Theatre& t) {
    ++t.Runs;
    t.Restart = false;
    t.Reached = 0;
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    if (const TheatreSnapshot* s = SnapshotBefore(t, t.Target)) {
        *g = *s->State;
        *w = *s->Window;
        t.Os.Now = s->Clock;
        t.Reached = s->Wait;
        RunGame(*g, *w, ResumeMatch(*g, *w, s->Locals));
        return;
    }
    t.Os = HeadlessPlatform{};
    InitForm(*w, &t.Os, t.Glyphs);
    w->Host.Playback = t.Recording;
    w->Host.EndWhenPlaybackEnds = true;
    w->Host.Viewing = &t;
    // A replay never reads or writes a score file: it plays with the table it was played with.
    w->Host.Scores.Path.clear();
    StartOptions start;
    start.Seed = t.Seed;
    start.Online = t.Recording->Online;
    if (t.Recording->Scores) {
        start.Scores = t.Recording->Scores;
    } else {
        HighScoreTable fresh;
        SetDefaultHighScores(fresh);
        start.Scores = fresh;
    }
    RunGame(*g, *w, StartUp(*g, *w, start));
}

}  // namespace

void SurveyRecording(Theatre& t) {
    if (!t.Recording->Seed && t.Seed == 0)
        t.Seed = ChooseSeed(StartOptions{});
    else if (t.Recording->Seed)
        t.Seed = *t.Recording->Seed;
    t.Snapshots.clear();
    t.Target = BeyondEveryWait;
    RunRecordingOnce(t);
    t.Last = std::max<uint32_t>(t.Reached, 1);
}

void RunTheatre(Theatre& t) {
    SurveyRecording(t);
    t.Target = 1;
    t.Leave = false;
    for (;;) {
        RunRecordingOnce(t);
        if (t.Leave) return;
        if (t.Restart) continue;
        // The game ended: at its last wait, or before the target could be reached.
        if (t.ShownWait != t.Reached) {
            t.Target = t.Reached;
            continue;
        }
        const uint32_t next = t.Viewer->Look(ShownTheatreView(t, true));
        if (next == 0) return;
        if (next <= t.ShownWait) t.Target = next;
        // Past the end there is nothing more: the end is shown again.
        else t.Target = t.ShownWait;
    }
}

