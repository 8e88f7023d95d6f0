#include "game/online_play.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "game/form.h"
#include "game/game_state.h"
#include "game/match.h"
#include "game/pacing.h"
#include "game/platform/files.h"
#include "game/random.h"
#include "game/script.h"
#include "game/state_dump.h"
#include "online/state_bytes.h"

namespace {

constexpr uint64_t FingerprintSeed = 20261220;
constexpr int FingerprintFrames = 600;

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
        if (e.Type == InputEvent::Kind::Shot || e.Type == InputEvent::Kind::State) {
            own.push_back(std::move(e));
        } else if (EndsSession(w, e)) {
            own.push_back(std::move(e));  // its handler ends the session
        } else if (op.Link.Ended == SessionEnd::None) {
            QueueLocalEvent(op.Link, e);
        }
    }
}

// The state of the wait the two games parted at, and the session so far, into the --out folder.
void WriteDesyncFiles(const GameState& g, Form1& w, OnlinePlay& op) {
    const uint32_t wait = op.Link.DesyncWait;
    const std::string base = op.DumpPrefix + "-" + std::to_string(wait);
    auto state = op.Link.OwnStates.find(wait);
    auto dumped = std::make_unique<GameState>(g);
    if (state != op.Link.OwnStates.end()) DecodeGameState(state->second.data(), state->second.size(), *dumped);
    // The dump names the wait it shows, not the one the game has reached since.
    const uint32_t reached = w.Host.WaitCount;
    w.Host.WaitCount = wait;
    std::string why;
    const bool written = WriteStateJson(*dumped, w, w.Host.OutFolder, base + ".json", why) &&
                         ReplaceFileInFolder(w.Host.OutFolder, base + ".txt", op.Journal, why);
    w.Host.WaitCount = reached;
    if (written) {
        std::fprintf(stderr, "korrivanround: wrote %s.json and %s.txt in %s\n", base.c_str(), base.c_str(),
                     w.Host.OutFolder.c_str());
    } else {
        std::fprintf(stderr, "korrivanround: cannot write %s.json and %s.txt (%s)\n", base.c_str(), base.c_str(), why.c_str());
        w.Host.OutputFailed = true;
    }
}

// The session is over: say why, keep what happened, and play on alone.
void FinishSession(GameState& g, Form1& w, OnlinePlay& op) {
    op.Finished = true;
    w.Host.Online = nullptr;
    w.Host.Recorder = nullptr;  // the recording is of the session
    g.OnlineSession = 0;
    const SessionEnd how = op.Link.Ended;
    if (how == SessionEnd::WeLeft) return;
    std::fprintf(stderr, "korrivanround: %s\n", op.Link.EndMessage.c_str());
    if (how == SessionEnd::Desync) WriteDesyncFiles(g, w, op);
    if (op.QuitAtEnd) RequestQuit(g, w);
    else HandleMenuClick(g, w, MenuItem::Gotitle);
}

void JournalEvents(OnlinePlay& op, uint32_t wait, const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) op.Journal += std::to_string(wait) + " " + FormatScriptEvent(e) + "\n";
}

}  // namespace

void EndOnlineSession(GameState& g, Form1& w, ByeReason why) {
    OnlinePlay& op = *w.Host.Online;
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
    for (uint8_t layout = 0; layout < 9; ++layout) {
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
    }
    if (op.DumpPrefix.empty()) op.DumpPrefix = isHost ? "desync-host" : "desync-join";
    w.Host.Online = &op;
    return first;
}

void TradeSessionEvents(GameState& g, Form1& w) {
    OnlinePlay& op = *w.Host.Online;
    Session& s = op.Link;
    std::vector<InputEvent> local;
    local.swap(w.Host.PendingEvents);
    std::vector<InputEvent> own;
    SortLocalEvents(w, op, local, own);
    const uint32_t wait = w.Host.WaitCount;
    if (s.Ended == SessionEnd::None && s.Taken < wait) {
        // Every wait before this one is confirmed on both sides: its state can be compared.
        RecordWaitState(s, wait - 1, g);
        CommitLocalInput(s, wait, s.LockstepDelay);
        PumpSession(s, 0);
        const uint32_t stallFrom = s.Link->Now();
        bool stalled = false;
        while (!InputsKnown(s, wait) && s.Ended == SessionEnd::None) {
            stalled = true;
            PumpSession(s, 1);
            // The window stays alive while the other side catches up; its events act later.
            if (w.Host.Os) {
                local.clear();
                w.Host.Os->PollEvents(local);
                SortLocalEvents(w, op, local, own);
            }
        }
        if (stalled) {
            ++s.Stats.StalledWaits;
            s.Stats.StalledMs += s.Link->Now() - stallFrom;
        }
        if (s.Ended == SessionEnd::None) {
            TakeWaitEvents(s, wait, w.Host.PendingEvents);
            JournalEvents(op, wait, w.Host.PendingEvents);
        }
    } else {
        PumpSession(s, 0);
    }
    // The recording is of the session: it takes this wait's input, not the leaving.
    const bool leaving = std::any_of(own.begin(), own.end(), [&](const InputEvent& e) { return EndsSession(w, e); });
    if (leaving && w.Host.Recorder) {
        for (const InputEvent& e : w.Host.PendingEvents) RecordEvent(*w.Host.Recorder, wait, e);
        w.Host.Recorder = nullptr;
    }
    for (InputEvent& e : own) w.Host.PendingEvents.push_back(std::move(e));
    if (s.Ended != SessionEnd::None && !op.Finished) FinishSession(g, w, op);
}
