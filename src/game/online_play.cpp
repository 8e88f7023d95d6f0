#include "game/online_play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "game/form.h"
#include "state/game_state.h"
#include "game/match.h"
#include "game/online_hook.h"
#include "game/pacing.h"
#include "game/platform/files.h"
#include "state/frame_length.h"
#include "state/random.h"
#include "game/script.h"
#include "game/state_dump.h"
#include "online/state_bytes.h"
#include "stages/stages.h"

namespace {

constexpr uint64_t FingerprintSeed = 20261220;
constexpr uint32_t FrameMs = FrameMilliseconds;
constexpr uint32_t TimeCheckEvery = 30;  // frames between two checks of the time against the peer
constexpr int FingerprintFrames = 600;
constexpr size_t KeptStates = 1024;

bool EndsSession(const Form1& w, const InputEvent& e) {
    if (e.Type == InputEvent::Kind::Close) return true;
    if (e.Type != InputEvent::Kind::Menu) return false;
    if (e.Item == MenuItem::End) return true;
    // The way back to the title ends it only where it acts.
    return e.Item == MenuItem::Gotitle && w.Host.Menu.GotitleEnabled && !w.Host.GotitleRequested && !w.Host.GoingToTitle;
}

// Sorts this call's local events: input goes to the session, what only this side does
// (pictures, dumps, leaving) stays in `own`.
void SortLocalEvents(Form1& w, OnlinePlay& op, std::vector<InputEvent>& local, std::vector<InputEvent>& own) {
    for (InputEvent& e : local) {
        if (e.Type == InputEvent::Kind::Shot) {
            own.push_back(std::move(e));
        } else if (e.Type == InputEvent::Kind::State) {
            // Written once both players' input for its wait is known.
            op.Dumps.emplace_back(w.Host.WaitCount, std::move(e.Path));
        } else if (EndsSession(w, e)) {
            own.push_back(std::move(e));  // its handler ends the session
        } else if (op.Link.Ended == SessionEnd::None) {
            QueueLocalEvent(op.Link, e);
        }
    }
}

uint64_t NowUs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Waits go into the recording and the journal in order, once both sides' input is known.
void RecordConfirmedWaits(OnlinePlay& op) {
    std::vector<InputEvent> events;
    while (op.Recorded < op.Reached && InputsKnown(op.Link, op.Recorded + 1)) {
        const uint32_t wait = ++op.Recorded;
        events.clear();
        TakeWaitEvents(op.Link, wait, events);
        for (const InputEvent& e : events) {
            op.Journal += std::to_string(wait) + " " + FormatScriptEvent(e) + "\n";
            if (op.Recorder) RecordEvent(*op.Recorder, wait, e);
        }
    }
}

size_t CountPredicted(const OnlinePlay& op) {
    return static_cast<size_t>(std::count_if(op.Frames.begin(), op.Frames.end(), [](const PredictedFrame& f) { return f.Predicted; }));
}

// The one point a wait's state is hashed at: as the next wait starts, before any of its events.
// `g` is then the state after `wait`, or the snapshot kept of the frame after it.
void HashWaitState(OnlinePlay& op, uint32_t wait, const GameState& g, const MenuState& menu, Screen screen) {
    Session& s = op.Link;
    if (wait != s.NextHash) return;
    std::vector<uint8_t> bytes = EncodeGameState(g);
    RecordWaitState(s, wait, bytes);
    op.States[wait] = {std::move(bytes), screen, menu.GotitleEnabled};
    while (!op.States.empty() && (op.States.begin()->first <= s.MatchedThrough || op.States.size() > KeptStates))
        op.States.erase(op.States.begin());
}

// Waits for the other side's input while the window stays alive; its events act later.
template <typename Done>
void StallUntil(Form1& w, OnlinePlay& op, std::vector<InputEvent>& own, Done done) {
    Session& s = op.Link;
    if (done() || s.Ended != SessionEnd::None) return;
    const uint32_t from = s.Link->Now();
    std::vector<InputEvent> local;
    while (!done() && s.Ended == SessionEnd::None) {
        PumpSession(s, 1);
        if (w.Host.Os) {
            local.clear();
            w.Host.Os->PollEvents(local);
            SortLocalEvents(w, op, local, own);
        }
    }
    ++s.Stats.StalledWaits;
    s.Stats.StalledMs += s.Link->Now() - from;
}

void RestoreFrame(const PredictedFrame& f, GameState& g, Form1& w, MatchLocals& m) {
    RestoreMatchSnapshot(f.Match, g, m, w.Keys);
    w.Host.Menu = f.Menu;
    w.Host.WaitCount = f.Wait - 1;
}

// Walks the predicted frames up to `present` (the wait `g` is the state after) whose real
// input has arrived: a frame predicted right is done with. True at the first predicted wrong;
// with `m` the match then goes back to it. Everything before the oldest frame kept is settled,
// so the state that frame starts from is hashed as the state after the wait before it.
bool SettlePredictions(OnlinePlay& op, GameState& g, Form1& w, MatchLocals* m, uint32_t present) {
    Session& s = op.Link;
    while (!op.Frames.empty()) {
        PredictedFrame& f = op.Frames.front();
        HashWaitState(op, f.Wait - 1, f.Match.State, f.Menu, w.Host.Running);
        if (f.Wait > present) break;
        if (!f.Predicted) {
            op.Frames.pop_front();
            continue;
        }
        const InputEntry* real = FindRemoteEntry(s, f.Wait);
        if (!real) return false;
        if (!real->Events.empty()) {
            if (!m) return true;
            ++op.Rollback.Rollbacks;
            op.Rollback.Depths.push_back(static_cast<uint16_t>(op.Reached - f.Wait + 1));
            op.ReplayStartUs = NowUs();
            RestoreFrame(f, g, w, *m);
            op.Dispatched = f.Wait - 1;
            op.Frames.clear();
            return true;
        }
        op.Frames.pop_front();
    }
    return false;
}

// The side that runs ahead of the other waits a frame now and then, so that the two stay within
// a frame or two of each other and neither drifts into constant rollbacks. The other side is
// at its latest input's wait less its input delay, plus half a round trip since it was sent.
void KeepTimeWithPeer(Form1& w, OnlinePlay& op, uint32_t wait) {
    const Session& s = op.Link;
    if (wait < op.NextTimeCheck || s.RoundTrips.empty() || !w.Host.Os) return;
    op.NextTimeCheck = wait + TimeCheckEvery;
    std::vector<uint32_t> rtts = s.RoundTrips;
    std::nth_element(rtts.begin(), rtts.begin() + rtts.size() / 2, rtts.end());
    const int64_t peerAt = static_cast<int64_t>(s.RemoteNext) - 1 - s.InputDelay + rtts[rtts.size() / 2] / 2 / FrameMs;
    if (static_cast<int64_t>(wait) - peerAt < 2) return;
    w.Host.Os->Idle(FrameMs);
    ++op.Rollback.TimeSyncWaits;
}

// The state of the wait the two games parted at as this side stepped it, and the session so
// far, into the --out folder.
void WriteDesyncFiles(const GameState& g, Form1& w, OnlinePlay& op) {
    const uint32_t wait = op.Link.DesyncWait;
    const std::string base = op.DumpPrefix + "-" + std::to_string(wait);
    auto kept = op.States.find(wait);
    auto dumped = std::make_unique<GameState>(g);
    std::string why;
    bool written = false;
    if (kept == op.States.end() || !DecodeGameState(kept->second.Bytes.data(), kept->second.Bytes.size(), *dumped)) {
        why = "the state of that wait is no longer kept";
    } else {
        // The dump shows the wait as it was then, not what the game has reached since.
        ClearHostClock(*dumped);
        const uint32_t reached = w.Host.WaitCount;
        const Screen screen = w.Host.Running;
        const bool gotitle = w.Host.Menu.GotitleEnabled;
        w.Host.WaitCount = wait;
        w.Host.Running = kept->second.Running;
        w.Host.Menu.GotitleEnabled = kept->second.GotitleEnabled;
        written = WriteStateJson(*dumped, w, w.Host.OutFolder, base + ".json", why) &&
                  ReplaceFileInFolder(w.Host.OutFolder, base + ".txt", op.Journal, why);
        w.Host.WaitCount = reached;
        w.Host.Running = screen;
        w.Host.Menu.GotitleEnabled = gotitle;
    }
    if (written) {
        std::fprintf(stderr, "korrivanround: wrote %s.json and %s.txt in %s\n", base.c_str(), base.c_str(),
                     w.Host.OutFolder.c_str());
    } else {
        std::fprintf(stderr, "korrivanround: cannot write %s.json and %s.txt (%s)\n", base.c_str(), base.c_str(), why.c_str());
        w.Host.OutputFailed = true;
    }
}

// The session is over: say why, keep what happened, and play on alone or end the game.
void FinishSession(GameState& g, Form1& w, OnlinePlay& op) {
    RecordConfirmedWaits(op);
    op.Finished = true;
    op.FinishedAt = w.Host.WaitCount;
    op.Recorder = nullptr;  // the recording is of the session
    op.Frames.clear();
    w.Host.Online = nullptr;
    w.Host.OnlineCalls = nullptr;
    w.Host.Replaying = false;
    // A game that ends with its session stays one to its last wait, so that no title it passes
    // on the way out saves the session's table over the player's score file.
    if (!op.GameEndsWithSession) g.OnlineSession = 0;
    const SessionEnd how = op.Link.Ended;
    if (how != SessionEnd::WeLeft) {
        std::fprintf(stderr, "korrivanround: %s\n", op.Link.EndMessage.c_str());
        if (how == SessionEnd::Desync) WriteDesyncFiles(g, w, op);
    }
    // Played on alone, the game would keep the host's high-score table and the session's settings.
    if (op.GameEndsWithSession) RequestQuit(g, w);
    if (how == SessionEnd::WeLeft || op.GameEndsWithSession) return;
    if (op.QuitAtEnd) RequestQuit(g, w);
    else HandleMenuClick(g, w, MenuItem::Gotitle);
}


}  // namespace

bool WriteSessionStateJson(const GameState& g, const Form1& w, const std::string& relative, std::string& why) {
    auto clockless = std::make_unique<GameState>(g);
    ClearHostClock(*clockless);
    return WriteStateJson(*clockless, w, w.Host.OutFolder, relative, why);
}

void EndOnlineSession(GameState& g, Form1& w, ByeReason why) {
    OnlinePlay& op = *w.Host.Online;
    op.PlayerQuit = why == ByeReason::Left;
    LeaveSession(op.Link, why);
    FinishSession(g, w, op);
}

uint64_t ComputeRulesFingerprint() {
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    SeedRandom(*g, FingerprintSeed);
    g->ComDrivesBoth = 1;
    g->GameMode = ModeSingleGame;
    g->TimeLimit = 60;
    const uint8_t protocol[2] = {static_cast<uint8_t>(ProtocolVersion), static_cast<uint8_t>(ProtocolVersion >> 8)};
    uint64_t h = HashBytes(protocol, sizeof protocol);
    for (uint8_t layout = 0; layout < LayoutCount; ++layout) {
        g->StageLayout = layout;
        SetUpMatch(*g);
        MatchLocals m;
        for (int f = 0; f < FingerprintFrames && MatchGoesOn(*g); ++f) {
            CountDownMatchClock(*g);
            SimulateMatchFrame(*g, m);
        }
        std::vector<uint8_t> bytes = EncodeGameState(*g);
        h = HashBytes(bytes.data(), bytes.size(), h);
    }
    return h;
}

// What the waits and the match loop call while the session lasts.
const OnlineHook SessionCalls = {TradeSessionEvents, PrepareOnlineFrame, ConfirmOnlineFrame, OnlineFrameDoomed,
                                 WriteSessionStateJson, EndOnlineSession};

Screen StartOnlineGame(GameState& g, Form1& w, OnlinePlay& op, Transport& link, bool isHost,
                       uint8_t inputDelay, const StartOptions& start, const std::function<bool()>& cancelled,
                       uint32_t timeoutMs, std::string& error) {
    StartOptions online = start;
    online.Online = true;
    online.Demo = false;
    SessionStart shared;
    Screen first = Screen::Title;
    if (isHost) {
        online.Seed = ChooseSeed(start);
        first = StartUp(g, w, online);
        shared.Seed = *online.Seed;
        shared.State = EncodeGameState(g);
    }
    if (!OpenSession(op.Link, link, isHost, inputDelay, ComputeRulesFingerprint(), shared, cancelled, timeoutMs, error))
        return Screen::Quit;
    if (!isHost) {
        online.Seed = shared.Seed;
        first = StartUp(g, w, online);
        if (!DecodeGameState(shared.State.data(), shared.State.size(), g)) {
            LeaveSession(op.Link, ByeReason::Left);
            error = "the host sent a starting state this game cannot read";
            return Screen::Quit;
        }
        ShowDrawSettings(g, w.Host.Menu);
    }
    if (op.DumpPrefix.empty()) op.DumpPrefix = isHost ? "desync-host" : "desync-join";
    // The session records each wait once both sides' input for it is known.
    op.Recorder = w.Host.Recorder;
    w.Host.Recorder = nullptr;
    w.Host.Online = &op;
    w.Host.OnlineCalls = &SessionCalls;
    return first;
}

void TradeSessionEvents(GameState& g, Form1& w) {
    OnlinePlay& op = *w.Host.Online;
    Session& s = op.Link;
    std::vector<InputEvent> local;
    local.swap(w.Host.PendingEvents);
    std::vector<InputEvent> own;
    own.swap(op.Held);
    SortLocalEvents(w, op, local, own);
    const uint32_t wait = w.Host.WaitCount;
    PumpSession(s, 0);
    if (s.Ended == SessionEnd::None && op.Dispatched != wait) {
        op.Dispatched = wait;
        const bool fresh = wait > op.Reached;
        w.Host.Replaying = !fresh;
        op.Doomed = false;
        if (fresh) {
            // The re-simulation ends here; a wait to keep time with the other side is no part of it.
            if (op.ReplayStartUs) {
                op.Rollback.LongestReplayUs = std::max(op.Rollback.LongestReplayUs, NowUs() - op.ReplayStartUs);
                op.ReplayStartUs = 0;
            }
            if (op.InMatch) KeepTimeWithPeer(w, op, wait);
            op.Reached = wait;
            CommitLocalInput(s, wait, op.InMatch ? s.InputDelay : s.LockstepDelay);
        }
        const bool dumpDue = std::any_of(op.Dumps.begin(), op.Dumps.end(), [&](const auto& d) { return d.first == wait; });
        if (!op.InMatch || dumpDue) {
            StallUntil(w, op, own, [&] { return InputsKnown(s, wait); });
        } else {
            // No more than MaxPredictedFrames ahead of the other side's input.
            if (wait >= s.RemoteNext + MaxPredictedFrames) ++op.Rollback.WindowStalls;
            StallUntil(w, op, own, [&] { return wait < s.RemoteNext + MaxPredictedFrames; });
        }
        const bool known = InputsKnown(s, wait);
        op.Doomed = SettlePredictions(op, g, w, nullptr, wait - 1);
        // Nothing before this wait is a guess: `g` is the state after the wait before.
        if (!op.Doomed && InputsKnown(s, wait - 1) && (op.Frames.empty() || op.Frames.front().Wait >= wait))
            HashWaitState(op, wait - 1, g, w.Host.Menu, w.Host.Running);
        if (op.Doomed) {
            // The frame is not stepped: it runs, unhurried, once the match has gone back.
            w.Host.Replaying = true;
            if (fresh) op.Reached = wait - 1;
        } else if (s.Ended == SessionEnd::None) {
            TakeWaitEvents(s, wait, w.Host.PendingEvents, known);
            if (op.InMatch && !op.Frames.empty() && op.Frames.back().Wait == wait) {
                op.Frames.back().Predicted = !known;
                if (!known) ++op.Rollback.PredictedFrames;
                if (fresh) ++op.Rollback.MatchFrames;
            }
        }
        // A state file shows its wait as both sides play it: nothing before it is a guess.
        if (known && !op.Doomed && CountPredicted(op) == 0) {
            for (auto it = op.Dumps.begin(); it != op.Dumps.end();) {
                if (it->first > wait) { ++it; continue; }
                InputEvent e;
                e.Type = InputEvent::Kind::State;
                e.Path = std::move(it->second);
                own.push_back(std::move(e));
                it = op.Dumps.erase(it);
            }
        }
        RecordConfirmedWaits(op);
    }
    const bool leaving = std::any_of(own.begin(), own.end(), [&](const InputEvent& e) { return EndsSession(w, e); });
    if (leaving) RecordConfirmedWaits(op);
    for (InputEvent& e : own) w.Host.PendingEvents.push_back(std::move(e));
    if (s.Ended != SessionEnd::None && !op.Finished) FinishSession(g, w, op);
}

void PrepareOnlineFrame(GameState& g, Form1& w, MatchLocals& m) {
    OnlinePlay& op = *w.Host.Online;
    op.InMatch = true;
    PumpSession(op.Link, 0);
    SettlePredictions(op, g, w, &m, w.Host.WaitCount);
    // A rewind starts from the frame's snapshot; the frame gets a fresh one.
    while (!op.Frames.empty() && op.Frames.back().Wait > w.Host.WaitCount) op.Frames.pop_back();
    PredictedFrame& f = op.Frames.emplace_back();
    f.Wait = w.Host.WaitCount + 1;
    SaveMatchSnapshot(f.Match, g, m, w.Keys);
    f.Menu = w.Host.Menu;
}

bool OnlineFrameDoomed(const Form1& w) { return w.Host.Online && w.Host.Online->Doomed; }

bool ConfirmOnlineFrame(GameState& g, Form1& w, MatchLocals& m) {
    OnlinePlay& op = *w.Host.Online;
    Session& s = op.Link;
    if (!op.Frames.empty() && op.Frames.back().Wait == w.Host.WaitCount && op.Frames.back().Predicted)
        ++op.Rollback.PredictedStops;
    // What the window did meanwhile (a close above all) acts at the next wait.
    StallUntil(w, op, op.Held, [&] { return InputsKnown(s, w.Host.WaitCount); });
    if (SettlePredictions(op, g, w, &m, w.Host.WaitCount)) return false;
    op.InMatch = false;
    op.Frames.clear();
    w.Host.Replaying = false;
    return true;
}
