/*
 * Takes an online session from its options to an exit code: it opens a link, waits for the
 * handshake, runs the game and prints the session's figures. An OnlineStatus ties this to the
 * window's dialog: phase, code and outcome are written into it here, and its Cancel is polled
 * during the wait. In a window, a session the player did not quit is followed by a fresh title
 * game, after which the dialog is asked for another request. Game and form are reached through the
 * caller's pointers, read again after setUp runs.
 */
#include "hosts/net/online_start.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "game/form.h"
#include "game/online_play.h"
#include "hosts/net/enet_transport.h"

namespace {

// The handler only sets this flag, about all a signal handler may safely do; the waiting loop
// reads it through cancelled().
volatile std::sig_atomic_t Interrupted = 0;
void NoteInterrupt(int) { Interrupted = 1; }

constexpr uint32_t HostWaitMs = 10 * 60 * 1000;  // the window's dialog or a close ends it sooner
constexpr uint32_t JoinWaitMs = 15 * 1000;

void PrintSessionFigures(const OnlinePlay& op, const Form1& w) {
    const SessionStats& s = op.Link.Stats;
    const Session& l = op.Link;
    // The link must still exist here: its own drop counts are added to the session's in the single
    // "dropped" figure, and its clock stands in when LastMs is 0. With FirstMs 2000 and LastMs
    // 65500 the line ends in 63.5 seconds.
    const DroppedDatagrams dropped = l.Link->Dropped();
    std::printf("session waits %u stalled %llu stalled_ms %llu sent %llu bytes %llu received %llu bytes %llu "
                "dropped %llu rtt %u delay %u lockstep %u match_frames %llu predicted %llu rollbacks %llu "
                "window_stalls %llu time_sync_waits %llu longest_replay_us %llu seconds %.1f\n",
                w.Host.WaitCount, static_cast<unsigned long long>(s.StalledWaits),
                static_cast<unsigned long long>(s.StalledMs), static_cast<unsigned long long>(s.PacketsSent),
                static_cast<unsigned long long>(s.BytesSent), static_cast<unsigned long long>(s.PacketsReceived),
                static_cast<unsigned long long>(s.BytesReceived),
                static_cast<unsigned long long>(s.Malformed + s.Oversized + s.OutOfWindow + s.Foreign + s.IgnoredByes +
                                                dropped.Oversized + dropped.Unbound + dropped.Failed),
                l.RoundTrips.empty() ? 0u : l.RoundTrips.back(), l.InputDelay, l.LockstepDelay,
                static_cast<unsigned long long>(op.Rollback.MatchFrames),
                static_cast<unsigned long long>(op.Rollback.PredictedFrames),
                static_cast<unsigned long long>(op.Rollback.Rollbacks),
                static_cast<unsigned long long>(op.Rollback.WindowStalls),
                static_cast<unsigned long long>(op.Rollback.TimeSyncWaits),
                static_cast<unsigned long long>(op.Rollback.LongestReplayUs),
                ((s.LastMs ? s.LastMs : l.Link->Now()) - s.FirstMs) / 1000.0);
    // One line of the depths, for the measurement script's median and percentiles.
    std::printf("rollback depths");
    for (uint16_t d : op.Rollback.Depths) std::printf(" %u", d);
    std::printf("\n");
}

}  // namespace

namespace {

// A lobby makes a host go by code, while a joiner goes by code only when ByCode is set, even if a
// lobby is configured. Just the plain host writes `bound`; the other ways leave it as it was.
std::unique_ptr<Transport> OpenLink(const OnlineOptions& o, uint16_t& bound, std::string& error) {
    if (o.Host && !o.Lobby.Host.empty()) return HostByCode(o.Port, o.Lobby, o.PublicName, error);
    if (!o.Host && o.ByCode) return JoinByCode(o.Lobby, o.Code, error);
    return o.Host ? HostOnEnet(o.Port, bound, error) : JoinOnEnet(o.Address, o.Port, error);
}

// What the lobby's side has come to since last asked, on the terminal and in the dialog.
void TellMeeting(Transport& link, OnlineStatus* status) {
    Rendezvous* r = MeetingOf(link);
    if (!r || !r->PhaseChanged) return;
    // Cleared on reading, so polling this on every look prints each change once.
    r->PhaseChanged = false;
    // CodeTold keeps the code from being printed again if the phase changes while the stage is
    // still Waiting.
    if (r->IsHost && r->Stage == RendezvousStage::Waiting && !r->CodeTold) {
        r->CodeTold = true;
        std::fprintf(stderr, "korrivanround: code %s\n", r->Code.Text().c_str());
        if (status) status->Code = r->Code.Text();
    }
    std::fprintf(stderr, "korrivanround: %s\n", r->Phase.c_str());
    std::fflush(stderr);
    if (status) status->Phase = r->Phase;
}

}  // namespace

// Returns 1 when the session could not start or was interrupted, 3 when it ended in a desync or a
// lost connection, and 0 otherwise, a cancelled wait included.
int PlayOnlineGame(GameState& g, Form1& w, const OnlineOptions& o, const StartOptions& start, bool headless) {
    std::string error;
    uint16_t bound = o.Port;
    OnlineStatus* status = o.Status;
    auto fail = [status](const std::string& why) {
        std::fprintf(stderr, "korrivanround: %s\n", why.c_str());
        if (status) {
            status->Phase = why;
            status->Failed = true;
        }
        return 1;
    };
    std::unique_ptr<Transport> link = OpenLink(o, bound, error);
    if (!link) return fail(error);
    // A link through a lobby reports its own phases by TellMeeting; a plain one has none, so its
    // single waiting line is made here. An address too long for the buffer is cut short by
    // snprintf.
    if (!MeetingOf(*link)) {
        char phase[320];
        if (o.Host) std::snprintf(phase, sizeof phase, "waiting for a player on UDP port %u", bound);
        else std::snprintf(phase, sizeof phase, "connecting to %s:%u", o.Address.c_str(), o.Port);
        std::fprintf(stderr, "korrivanround: %s\n", phase);
        std::fflush(stderr);
        if (status) status->Phase = phase;
    }
    OnlinePlay op;
    op.QuitAtEnd = headless;
    op.GameEndsWithSession = status != nullptr;
    // Closing the window while it waits gives up, and so does the dialog's Cancel.
    bool quit = false;
    Transport& l = *link;
    // Polled during the handshake. News from the lobby is taken first so that the redraw after it
    // already shows it. `quit` is set only by closing the window or the End menu item, which later
    // tells leaving the game from merely cancelling the session.
    auto cancelled = [&w, status, &quit, &l] {
        TellMeeting(l, status);
        if (status && status->Refresh) status->Refresh();
        if (status && status->Cancel) return true;
        if (Interrupted) return true;
        std::vector<InputEvent> events;
        if (w.Host.Os) w.Host.Os->PollEvents(events);
        for (const InputEvent& e : events)
            if (e.Type == InputEvent::Kind::Close || (e.Type == InputEvent::Kind::Menu && e.Item == MenuItem::End)) quit = true;
        return quit;
    };
    // Ctrl+C or a TERM while it waits gives the wait up as Cancel does: a lobby's code goes at once.
    Interrupted = 0;
    // The flag was cleared just before, or an interrupt from an earlier wait would end this one at
    // once. The former handlers come back right after the wait, so during play the signals act as
    // they did before.
    auto* wasInt = std::signal(SIGINT, NoteInterrupt);
    auto* wasTerm = std::signal(SIGTERM, NoteInterrupt);
    const Screen first = StartOnlineGame(g, w, op, *link, o.Host, o.InputDelay, start, cancelled,
                                         o.Host ? HostWaitMs : JoinWaitMs, error);
    std::signal(SIGINT, wasInt);
    std::signal(SIGTERM, wasTerm);
    // Tested before the general case because an interrupt also ends the wait through cancelled(),
    // yet must return 1 rather than 0. Resetting the link first makes its destructor leave the
    // lobby before the message is printed.
    if (first == Screen::Quit && Interrupted) {
        link.reset();
        return fail("interrupted while waiting; the wait is given up");
    }
    if (first == Screen::Quit) {
        // The text "cancelled" is what marks a wait given up on purpose; a different text is
        // reported as a failure.
        if (error != "cancelled") return fail(error);
        if (status) {
            status->Phase = "cancelled";
            status->Quit = quit;
        }
        return 0;
    }
    // Catches a phase change that came after the last poll, before "connected" overwrites the
    // phase.
    TellMeeting(*link, status);
    if (const Rendezvous* r = MeetingOf(*link))
        std::fprintf(stderr, "korrivanround: path %s, connected %u ms after asking the lobby\n", DescribePath(r->Path),
                     r->ConnectedMs - r->StartedMs);
    std::fprintf(stderr, "korrivanround: connected; the input delay is %u frames\n", op.Link.InputDelay);
    if (status) {
        status->Phase = "connected";
        status->Connected = true;
        status->Live = &op.Link;
    }
    RunGame(g, w, first);
    if (status) {
        // Live points into the local `op`, so it must be cleared before this function returns.
        status->Live = nullptr;
        status->Quit = op.PlayerQuit;
        // Any end but our own leaving counts as failed for the dialog, though the exit code below
        // is 3 for just two of them.
        if (op.Link.Ended != SessionEnd::WeLeft) {
            status->Phase = op.Link.EndMessage;
            status->Failed = true;
        }
    }
    PrintSessionFigures(op, w);
    return op.Link.Ended == SessionEnd::Desync || op.Link.Ended == SessionEnd::Lost ? 3 : 0;
}

namespace {

// One session the dialog follows while it starts and plays; afterwards it tells why the session
// ended where something failed. True when the player quit the game meanwhile.
bool PlayFollowedSession(SessionDialog& dialog, GameState& g, Form1& w, OnlineOptions o, const StartOptions& start,
                         int& code) {
    OnlineStatus status;
    status.AskedHost = o.Host;
    status.AskedPort = o.Port;
    status.AskedAddress = o.Address;
    status.AskedInputDelay = o.InputDelay;
    // `o` is this function's own copy, so the pointer to the local status does not outlive the
    // call in the caller's options. For the same reason the dialog is told to follow nullptr
    // before returning.
    o.Status = &status;
    dialog.HoldGameWithMenus(false);
    dialog.FollowOnlineSession(&status, false);
    code = PlayOnlineGame(g, w, o, start, false);
    dialog.FollowOnlineSession(nullptr, status.Failed);
    dialog.HoldGameWithMenus(true);
    return status.Quit || dialog.CloseRequested();
}

// Nothing of a session's game is kept: its settings and high scores were the host's.
bool PlayFreshTitle(std::unique_ptr<GameState>& g, std::unique_ptr<Form1>& w, const std::function<void()>& setUp) {
    setUp();
    RunGame(*g, *w, StartUp(*g, *w, StartOptions{}));
    return !w->Host.OutputFailed;
}

}  // namespace

// Plays the dialog's requests one after another and returns false if the output failed in at least
// one game. Their exit codes are dropped.
bool PlayDialogSessions(SessionDialog& dialog, std::unique_ptr<GameState>& g, std::unique_ptr<Form1>& w,
                        const std::function<void()>& setUp) {
    bool written = true;
    OnlineOptions asked;
    while (dialog.TakeOnlineRequest(asked)) {
        setUp();
        int code = 0;
        const bool quit = PlayFollowedSession(dialog, *g, *w, asked, StartOptions{}, code);
        written = written && !w->Host.OutputFailed;
        if (quit) break;
        // The call stands left of && so that the title is played even when an earlier output
        // failed.
        written = PlayFreshTitle(g, w, setUp) && written;
    }
    return written;
}

// The first session uses the game as the caller prepared it, with no setUp before it, and its exit
// code is the one returned whatever later sessions do.
int PlayWindowSessions(SessionDialog& dialog, const OnlineOptions& first, const StartOptions& start,
                       std::unique_ptr<GameState>& g, std::unique_ptr<Form1>& w, const std::function<void()>& setUp,
                       bool& written) {
    int code = 0;
    const bool quit = PlayFollowedSession(dialog, *g, *w, first, start, code);
    written = !w->Host.OutputFailed;
    if (quit) return code;
    written = PlayFreshTitle(g, w, setUp) && written;
    written = PlayDialogSessions(dialog, g, w, setUp) && written;
    return code;
}
