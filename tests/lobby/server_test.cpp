// The lobby's logic on a virtual clock: codes, introductions, races, expiry, limits, the list
// and relay credentials, without a socket.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "lobby/lobby_fixtures.h"
#include "lobby/relay_credentials.h"
#include "lobby/server.h"

namespace {

// Each party has its own addresses, and public and local ones differ, so a test that finds the
// wrong endpoint in an introduction can tell whose it is and which kind.
const LobbyEndpoint HostPublic = V4(198, 51, 100, 10, 40001);
const LobbyEndpoint HostLocal = V4(192, 168, 1, 20, 7777);
const LobbyEndpoint JoinerPublic = V4(203, 0, 113, 5, 50002);
const LobbyEndpoint JoinerLocal = V4(10, 0, 0, 7, 7777);
const LobbyEndpoint Stranger = V4(203, 0, 113, 66, 1234);
// Deliver adds the virtual clock to this, so wall time and NowMs move together: at the starting
// NowMs of 1000 the lobby sees 1700000001.
constexpr int64_t UnixNow = 1700000000;

struct Reply {
    LobbyEndpoint To;
    LobbyMessage Message;
    // The size of the datagram as the lobby sent it, taken before decoding, so that a reply can be
    // weighed against the request that caused it.
    size_t Bytes = 0;
};

// googletest builds a new fixture for each test, so the lobby, the clock, the random stream and
// the request numbers start afresh and no test depends on another having run.
struct LobbyLogic : ::testing::Test {
    LobbyServer Lobby;
    uint64_t NowMs = 1000;
    // The generator in the constructor is an xorshift: a state of zero would stay zero for ever,
    // so the seed must not be zero.
    uint64_t RandomState = 0x243f6a8885a308d3ull;
    // Ask gives each message a new number. A registration from the same endpoint with the same
    // number counts as a retry and would get the earlier code back.
    uint32_t NextRequest = 1;

    LobbyLogic() {
        // A fixed stream of bytes, different every call: tests see the same codes every run.
        Lobby.Random = [this](uint8_t* b, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                // One xorshift round per byte, keeping the low eight bits. The state lives in the
                // fixture, so the stream runs on even when a test replaces the lobby.
                RandomState ^= RandomState << 13;
                RandomState ^= RandomState >> 7;
                RandomState ^= RandomState << 17;
                b[i] = static_cast<uint8_t>(RandomState);
            }
        };
    }

    // Feeds one datagram to the lobby at the current virtual time and decodes whatever it wants
    // sent, to whomever. Tests that need a fixed request number or raw bytes call this directly
    // rather than through Ask.
    std::vector<Reply> Deliver(const LobbyEndpoint& from, const std::vector<uint8_t>& bytes) {
        std::vector<LobbyOutgoing> out;
        HandleLobbyDatagram(Lobby, from, bytes.data(), bytes.size(), NowMs, UnixNow + static_cast<int64_t>(NowMs / 1000),
                            out);
        return Decoded(out);
    }
    // The message is taken by value because its Request is overwritten here. EncodeLobbyRequest
    // pads it; the bare form from EncodeLobbyMessage is dropped for registrations, lists and
    // joins.
    std::vector<Reply> Ask(const LobbyEndpoint& from, LobbyMessage m) {
        m.Request = NextRequest++;
        return Deliver(from, EncodeLobbyRequest(m));
    }
    // Nothing ticks by itself: repeated introductions come out only when a test calls this.
    std::vector<Reply> Tick() {
        std::vector<LobbyOutgoing> out;
        TickLobby(Lobby, NowMs, out);
        return Decoded(out);
    }
    static std::vector<Reply> Decoded(const std::vector<LobbyOutgoing>& out) {
        std::vector<Reply> replies;
        for (const LobbyOutgoing& o : out) {
            Reply r{o.To, {}, o.Bytes.size()};
            // An undecodable reply is a failure in whichever test caused it. It has to be EXPECT,
            // since ASSERT cannot be used in a function that returns a value.
            EXPECT_EQ(DecodeLobbyMessage(o.Bytes.data(), o.Bytes.size(), r.Message), LobbyDecode::Ok);
            replies.push_back(r);
        }
        return replies;
    }
    // The one reply to the asker; fails the test when there is not exactly one.
    static LobbyMessage Only(const std::vector<Reply>& replies) {
        EXPECT_EQ(replies.size(), 1u);
        // With no reply the caller gets a default message instead of an index out of range; with
        // several, it gets the first after the failure is noted.
        return replies.empty() ? LobbyMessage{} : replies[0].Message;
    }

    // An empty name registers a private game, which works by code but stays off the public list.
    LobbyMessage Register(const LobbyEndpoint& from, const std::string& name = "") {
        LobbyMessage m;
        m.Kind = LobbyKind::RegisterHost;
        m.Locals = {HostLocal};
        m.Name = name;
        return Only(Ask(from, m));
    }
    // Returns all replies, since a first join that succeeds yields two, the joiner's at index 0
    // and the host's at index 1, while a refusal or a repeated join yields one.
    std::vector<Reply> Join(const LobbyEndpoint& from, const ConnectCode& code) {
        LobbyMessage m;
        m.Kind = LobbyKind::Join;
        m.Code = code;
        m.Locals = {JoinerLocal};
        return Ask(from, m);
    }
    // pairingSeen is the host's acknowledgement of an introduction. Left at 0, which is no real
    // pairing, it brings a waiting introduction along behind the Alive answer.
    std::vector<Reply> Keep(const LobbyEndpoint& from, const LobbyMessage& granted, uint64_t pairingSeen = 0) {
        LobbyMessage m;
        m.Kind = LobbyKind::KeepAlive;
        m.Code = granted.Code;
        m.HostToken = granted.HostToken;
        m.Pairing = pairingSeen;
        return Ask(from, m);
    }
    LobbyMessage Leave(const LobbyEndpoint& from, const LobbyMessage& granted) {
        LobbyMessage m;
        m.Kind = LobbyKind::Leave;
        m.Code = granted.Code;
        m.HostToken = granted.HostToken;
        return Only(Ask(from, m));
    }
    LobbyMessage List(uint8_t first = 0, const LobbyEndpoint& from = Stranger) {
        LobbyMessage m;
        m.Kind = LobbyKind::ListGames;
        m.First = first;
        return Only(Ask(from, m));
    }
    // Asks as the joiner unless told otherwise. The lobby counts this as a lookup of the asking
    // address, just like a join.
    LobbyMessage Relay(uint64_t pairing, const LobbyEndpoint& from = JoinerPublic) {
        LobbyMessage m;
        m.Kind = LobbyKind::RelayRequest;
        m.Pairing = pairing;
        return Only(Ask(from, m));
    }
    // Moves only the clock; the lobby acts on the new time at the next Deliver or Tick.
    void Wait(uint64_t ms) { NowMs += ms; }
};

void ExpectError(const LobbyMessage& m, LobbyError reason, const char* what) {
    EXPECT_EQ(m.Kind, LobbyKind::Error) << what;
    EXPECT_EQ(m.Reason, reason) << what;
}

TEST_F(LobbyLogic, AJoinByCodeTellsEachSideTheOthersEndpointsAndOneMomentToPunch) {
    const LobbyMessage granted = Register(HostPublic);
    ASSERT_EQ(granted.Kind, LobbyKind::Granted);
    EXPECT_TRUE(ValidConnectCode(granted.Code));
    EXPECT_NE(granted.HostToken, 0u);
    EXPECT_EQ(granted.LifetimeSeconds, Lobby.Limits.LifetimeSeconds);
    EXPECT_EQ(granted.KeepAliveSeconds, Lobby.Limits.KeepAliveSeconds);

    const std::vector<Reply> replies = Join(JoinerPublic, granted.Code);
    ASSERT_EQ(replies.size(), 2u);
    const Reply& toJoiner = replies[0];
    const Reply& toHost = replies[1];
    EXPECT_EQ(toJoiner.To, JoinerPublic);
    EXPECT_EQ(toHost.To, HostPublic);
    for (const Reply& r : replies) {
        ASSERT_EQ(r.Message.Kind, LobbyKind::Introduction);
        EXPECT_EQ(r.Message.Code, granted.Code);
        EXPECT_EQ(r.Message.PunchInMs, Lobby.Limits.PunchInMs);
        // No relay has been set on this lobby, so neither side is offered one.
        EXPECT_FALSE(r.Message.RelayOffered);
    }
    EXPECT_NE(toJoiner.Message.Pairing, 0u);
    // Both sides hold the same pairing number, which is what they later present to ask for relay
    // credentials or to pass on a relayed address.
    EXPECT_EQ(toJoiner.Message.Pairing, toHost.Message.Pairing);
    EXPECT_EQ(toJoiner.Message.Role, LobbyRole::Joiner);
    EXPECT_EQ(toJoiner.Message.SelfPublic, JoinerPublic);
    EXPECT_EQ(toJoiner.Message.PeerPublic, HostPublic);
    EXPECT_EQ(toJoiner.Message.Locals, std::vector<LobbyEndpoint>{HostLocal});
    EXPECT_EQ(toHost.Message.Role, LobbyRole::Host);
    // The host did not ask for this message, so it carries request number 0, which Ask does not
    // hand out because it counts from 1.
    EXPECT_EQ(toHost.Message.Request, 0u);
    EXPECT_EQ(toHost.Message.SelfPublic, HostPublic);
    EXPECT_EQ(toHost.Message.PeerPublic, JoinerPublic);
    EXPECT_EQ(toHost.Message.Locals, std::vector<LobbyEndpoint>{JoinerLocal});
}

TEST_F(LobbyLogic, ARegistrationAskedAgainGetsItsFirstAnswerAndNoSecondCode) {
    LobbyMessage m;
    m.Kind = LobbyKind::RegisterHost;
    // The number is fixed and sent through Deliver, since Ask would number each copy anew and turn
    // the retry into a second registration.
    m.Request = 40;
    m.Name = "once";
    const LobbyMessage first = Only(Deliver(HostPublic, EncodeLobbyRequest(m)));
    Wait(3000);
    const LobbyMessage again = Only(Deliver(HostPublic, EncodeLobbyRequest(m)));
    EXPECT_EQ(again.Code, first.Code);
    EXPECT_EQ(again.HostToken, first.HostToken);
    // The retry does not restart the lifetime: after 3000 ms the repeated answer gives three
    // seconds less than the first.
    EXPECT_EQ(again.LifetimeSeconds, Lobby.Limits.LifetimeSeconds - 3);
    EXPECT_EQ(Lobby.Hosts.size(), 1u);
    EXPECT_EQ(List().Games.size(), 1u) << "a public game listed twice";
    // Another request, or the same number from another socket, is another host.
    const LobbyMessage other = Only(Deliver(V4(198, 51, 100, 10, 40002), EncodeLobbyRequest(m)));
    m.Request = 41;
    const LobbyMessage next = Only(Deliver(HostPublic, EncodeLobbyRequest(m)));
    EXPECT_NE(other.Code, first.Code);
    EXPECT_NE(next.Code, first.Code);
    // The three are request 40 from the first socket, request 40 from port 40002 and request 41
    // from the first socket; the retry added none.
    EXPECT_EQ(Lobby.Hosts.size(), 3u);
    // Once its host has gone, the same request is a new registration.
    Leave(HostPublic, next);
    EXPECT_NE(Only(Deliver(HostPublic, EncodeLobbyRequest(m))).Code, next.Code);
}

TEST_F(LobbyLogic, CodesSpreadOverTheWholeAlphabetAndNeverRepeatAmongWaitingHosts) {
    // All 2000 registrations come from one endpoint at one instant, so both the hosts per address
    // and the request burst must be raised or the lobby would refuse most of them.
    Lobby.Limits.MaxHostsPerAddress = 5000;
    Lobby.Limits.RequestBurst = 5000;
    std::set<std::string> codes;
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) {
        const LobbyMessage granted = Register(HostPublic);
        ASSERT_EQ(granted.Kind, LobbyKind::Granted);
        codes.insert(granted.Code.Text());
        seen.insert(granted.Code.Chars.begin(), granted.Code.Chars.end());
    }
    EXPECT_EQ(codes.size(), 2000u);
    // A character of the alphabet that the code maker could not produce would leave this set one
    // short.
    EXPECT_EQ(seen.size(), CodeAlphabet.size());
    // Forty bits: every value of the five random bytes is a code of its own.
    ConnectCode lowest, highest;
    // The comma operator makes both assignments part of the loop body, so one code is filled with
    // the first character of the alphabet and the other with the last.
    for (size_t i = 0; i < CodeLength; ++i) lowest.Chars[i] = CodeAlphabet.front(), highest.Chars[i] = CodeAlphabet.back();
    EXPECT_EQ(CodeNumber(lowest), 0u);
    EXPECT_EQ(CodeNumber(highest), (uint64_t{1} << 40) - 1);
}

TEST_F(LobbyLogic, OfTwoJoinersRacingForOneCodeOneGetsInAndTheOtherIsTold) {
    const LobbyMessage granted = Register(HostPublic);
    const std::vector<Reply> first = Join(JoinerPublic, granted.Code);
    ASSERT_EQ(first.size(), 2u);
    const std::vector<Reply> second = Join(Stranger, granted.Code);
    ASSERT_EQ(second.size(), 1u) << "the host hears of no second joiner";
    EXPECT_EQ(second[0].To, Stranger);
    ExpectError(second[0].Message, LobbyError::CodeTaken, "the second joiner");

    // The first asking again, its answer lost, is told the same and keeps the moment to punch.
    Wait(100);
    const uint32_t lookupsBefore = Lobby.Limits.LookupBurst;
    Lobby.Limits.LookupBurst = 0;  // a retry that paid would now be refused
    // Ask gives this retry a new request number, so the lobby must know the joiner by something
    // else. Only also checks that the host is not sent a second introduction for it.
    const LobbyMessage again = Only(Join(JoinerPublic, granted.Code));
    Lobby.Limits.LookupBurst = lookupsBefore;
    ASSERT_EQ(again.Kind, LobbyKind::Introduction);
    EXPECT_EQ(again.Pairing, first[0].Message.Pairing);
    // PunchInMs is the time left, not a fixed delay: asked 100 ms later, it is 100 ms shorter, so
    // both sides still aim at the same moment.
    EXPECT_EQ(again.PunchInMs, Lobby.Limits.PunchInMs - 100);
}

TEST_F(LobbyLogic, TheHostsIntroductionIsRepeatedUntilItSaysItHasIt) {
    const LobbyMessage granted = Register(HostPublic);
    const uint64_t pairing = Join(JoinerPublic, granted.Code)[0].Message.Pairing;
    Wait(Lobby.Limits.IntroRepeatMs);
    std::vector<Reply> repeats = Tick();
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(repeats[0].To, HostPublic);
    EXPECT_EQ(repeats[0].Message.Pairing, pairing);
    // By the first repeat the countdown has run out, and it stays at zero rather than going below.
    EXPECT_EQ(repeats[0].Message.PunchInMs, 0u) << "the joiner is already punching";
    // A keep-alive that has not seen the pairing is answered with it too.
    const std::vector<Reply> kept = Keep(HostPublic, granted);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].Message.Kind, LobbyKind::Alive);
    EXPECT_EQ(kept[1].Message.Kind, LobbyKind::Introduction);
    // Naming the pairing gets the Alive answer alone and also ends the repeats, which is why the
    // Tick after the next interval has nothing to send.
    EXPECT_EQ(Keep(HostPublic, granted, pairing).size(), 1u);
    Wait(Lobby.Limits.IntroRepeatMs);
    EXPECT_TRUE(Tick().empty());

    // Unacknowledged, it stops after its repeats.
    const LobbyMessage other = Register(V4(198, 51, 100, 11, 1));
    Join(V4(203, 0, 113, 9, 2), other.Code);
    size_t sent = 0;
    // Ticks first and waits after, so the first round falls at the moment of the join. Twenty
    // rounds offer more chances than there are repeats, so the sum shows the cap and not the end
    // of the loop.
    for (int i = 0; i < 20; ++i, Wait(Lobby.Limits.IntroRepeatMs)) sent += Tick().size();
    EXPECT_EQ(sent, Lobby.Limits.IntroRepeats);
}

TEST_F(LobbyLogic, ACodeLivesWhileKeptAliveForAtMostItsLifetimeAndGoesAtOnceWithItsHost) {
    struct Case {
        const char* Name;
        uint64_t KeepEveryMs;  // 0: never
        uint64_t WaitMs;
        bool Leaves;
        bool Joinable;
    };
    const uint64_t silence = Lobby.Limits.SilenceSeconds * 1000ull;
    const uint64_t lifetime = Lobby.Limits.LifetimeSeconds * 1000ull;
    // The first two cases stand one millisecond apart, which fixes the edge: a host is gone once
    // its silence reaches the limit, not only when it passes it. The lifetime case ends on its
    // limit in the same way, although keep-alives went on.
    const Case cases[] = {
        {"heard of lately", 0, silence - 1, false, true},
        {"silent too long", 0, silence, false, false},
        {"kept alive", 5000, 10 * silence, false, true},
        {"kept alive past its lifetime", 5000, lifetime, false, false},
        {"its host left", 0, 0, true, false},
    };
    for (const Case& c : cases) {
        // A new lobby per case keeps hosts and spent limits from leaking into the next one. Random
        // is a member of the lobby, so it has to be saved and put back or the new one could not
        // draw our codes.
        const auto random = Lobby.Random;
        Lobby = LobbyServer{};
        Lobby.Random = random;
        const LobbyMessage granted = Register(HostPublic);
        for (uint64_t waited = 0; waited < c.WaitMs;) {
            // The last step is cut to what remains, so the wait ends exactly on WaitMs. A case
            // without keep-alives takes it in one step, and a wait of 0 skips the loop.
            const uint64_t step = c.KeepEveryMs ? std::min(c.KeepEveryMs, c.WaitMs - waited) : c.WaitMs;
            Wait(step);
            waited += step;
            Tick();
            // No keep-alive is sent at the final moment, so the join below meets the code as time
            // alone has left it.
            if (c.KeepEveryMs && waited < c.WaitMs) Keep(HostPublic, granted);
        }
        if (c.Leaves) {
            EXPECT_EQ(Leave(HostPublic, granted).Kind, LobbyKind::Left) << c.Name;
        }
        const std::vector<Reply> joined = Join(JoinerPublic, granted.Code);
        ASSERT_FALSE(joined.empty()) << c.Name;
        if (c.Joinable) {
            EXPECT_EQ(joined[0].Message.Kind, LobbyKind::Introduction) << c.Name;
        } else {
            // Expired and departed codes get the same answer as a code that was never given out.
            ExpectError(joined[0].Message, LobbyError::UnknownCode, c.Name);
        }
    }
}

TEST_F(LobbyLogic, OnlyTheHostsTokenKeepsItAliveOrTakesItAway) {
    const LobbyMessage granted = Register(HostPublic);
    LobbyMessage forged = granted;
    // Flipping one bit gives a token that is certain to differ from the real one, whatever was
    // drawn.
    forged.HostToken ^= 1;
    ExpectError(Only(Keep(Stranger, forged)), LobbyError::UnknownCode, "a keep-alive of a wrong token");
    ExpectError(Leave(Stranger, forged), LobbyError::UnknownCode, "a leave of a wrong token");
    LobbyMessage unknown = granted;
    // The replacement depends on the character already there, so the code differs for any draw.
    // The same trick is used on the last character in the lookup test.
    unknown.Code.Chars[0] = unknown.Code.Chars[0] == 'Z' ? 'Y' : 'Z';
    ExpectError(Only(Keep(Stranger, unknown)), LobbyError::UnknownCode, "an unknown code");
    EXPECT_EQ(Only(Keep(HostPublic, granted)).Kind, LobbyKind::Alive);

    // A keep-alive from a new mapping of the host's router moves its introduction there.
    const LobbyEndpoint remapped = V4(198, 51, 100, 10, 40999);
    // The right token is enough; the sender's port may change. Here it goes from 40001 to 40999,
    // and the host's half of the next introduction must follow it.
    Keep(remapped, granted);
    EXPECT_EQ(Join(JoinerPublic, granted.Code).at(1).To, remapped);
}

TEST_F(LobbyLogic, LookupsOfOneAddressAreLimitedAndOthersAreNot) {
    const LobbyMessage granted = Register(HostPublic);
    ConnectCode wrong = granted.Code;
    wrong.Chars[7] = wrong.Chars[7] == '0' ? '1' : '0';
    // The clock stands still here, so no lookup is earned back and the burst is spent exactly.
    for (uint32_t i = 0; i < Lobby.Limits.LookupBurst; ++i)
        ExpectError(Only(Join(Stranger, wrong)), LobbyError::UnknownCode, "within the burst");
    const LobbyMessage limited = Only(Join(Stranger, granted.Code));
    ExpectError(limited, LobbyError::RateLimited, "past the burst, even with the right code");
    // Detail tells a limited asker how many milliseconds to wait; after that wait one more lookup
    // passes, as checked below.
    EXPECT_EQ(limited.Detail, Lobby.Limits.LookupIntervalMs);
    // Pairing 1 was never made, so the answer would be NoRelay if the limit were not checked
    // first.
    ExpectError(Relay(1, Stranger), LobbyError::RateLimited, "a pairing lookup counts alike");
    EXPECT_EQ(Only(Join(V4(203, 0, 113, 67, 1234), wrong)).Reason, LobbyError::UnknownCode) << "another address";
    Wait(Lobby.Limits.LookupIntervalMs);
    ExpectError(Only(Join(Stranger, wrong)), LobbyError::UnknownCode, "one more after the interval");
    ExpectError(Only(Join(Stranger, wrong)), LobbyError::RateLimited, "and only one");

    // One home's IPv6 addresses share its /64.
    for (uint32_t i = 0; i < Lobby.Limits.LookupBurst; ++i) Join(V6(1, static_cast<uint8_t>(i), 9), wrong);
    ExpectError(Only(Join(V6(1, 200, 9), wrong)), LobbyError::RateLimited, "the same /64");
    ExpectError(Only(Join(V6(2, 200, 9), wrong)), LobbyError::UnknownCode, "another /64");

    // Sources that have paid off are forgotten; a table full of unpaid ones refuses newcomers.
    Wait(Lobby.Limits.LookupBurst * Lobby.Limits.LookupIntervalMs);
    Tick();
    EXPECT_TRUE(Lobby.Sources.empty());
    Lobby.Limits.MaxTrackedSources = 1;
    // This lookup takes the only place in the table. Pushing it out for the newcomer would wipe
    // its count, so the newcomer is refused instead.
    Join(Stranger, wrong);
    ExpectError(Only(Join(JoinerPublic, wrong)), LobbyError::RateLimited, "no room to count a newcomer");
}

// What the README claims: at the limit, one address guessing among 10,000 waiting hosts' codes
// needs more than a year on average to hit any of them.
TEST(LobbyLimitsArithmetic, GuessingAnyOfTenThousandCodesAtTheLimitTakesOverAYear) {
    // Uses the defaults of LobbyLimits, so lowering LookupIntervalMs there can fail this test.
    // With 2^40 codes, 10,000 of them in use, a hit takes about 110 million guesses on average,
    // and a year is 31,557,600 seconds, so the interval must be at least 288 ms.
    const LobbyLimits limits;
    const double codes = std::pow(double(CodeAlphabet.size()), double(CodeLength));
    EXPECT_GE(codes, std::pow(2.0, 40.0));
    const double guessesPerSecond = 1000.0 / limits.LookupIntervalMs;
    const double meanSeconds = codes / 10000.0 / guessesPerSecond;
    EXPECT_GT(meanSeconds, 365.25 * 24 * 3600);
}

TEST_F(LobbyLogic, TheLobbyHoldsABoundedNumberOfHostsAndDropsExpiredOnesFirst) {
    Lobby.Limits.MaxHosts = 3;
    Lobby.Limits.MaxHostsPerAddress = 2;
    Register(V4(198, 51, 100, 1, 1));
    // Leaves the first host 10 ms short of its silence limit, so it still fills a place during the
    // two refusals below.
    Wait(Lobby.Limits.SilenceSeconds * 1000ull - 10);
    Register(V4(198, 51, 100, 2, 1));
    Register(V4(198, 51, 100, 2, 2));
    ExpectError(Register(V4(198, 51, 100, 2, 3)), LobbyError::LobbyFull, "a third from one address");
    ExpectError(Register(V4(198, 51, 100, 3, 1)), LobbyError::LobbyFull, "a fourth host");
    Wait(10);  // the first is now silent too long
    // No Tick has run since the wait, so the registration itself must clear out the expired host
    // before it counts the places.
    EXPECT_EQ(Register(V4(198, 51, 100, 3, 1)).Kind, LobbyKind::Granted);
    EXPECT_EQ(Lobby.Hosts.size(), 3u);
    EXPECT_EQ(Lobby.ExpiryOrder.size(), 3u);
}

TEST_F(LobbyLogic, ThePublicListShowsWaitingNamedGamesNewestFirstInPagesTheRequestHasRoomFor) {
    // The test registers 120 hosts from one endpoint without moving the clock, more than the
    // limits are raised for elsewhere, so both need room.
    Lobby.Limits.MaxHostsPerAddress = 200;
    Lobby.Limits.RequestBurst = 1000;
    std::vector<LobbyMessage> named;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        // Names of two-digit rooms come out exactly at the longest length allowed, 5 + 2 +
        // (MaxPublicNameChars - 7), and one-digit rooms one short of it. Long names make the pages
        // as full as they get.
        names.push_back("room " + std::to_string(i) + std::string(MaxPublicNameChars - 7, 'x'));
        named.push_back(Register(HostPublic, names.back()));
        ASSERT_EQ(named.back().Kind, LobbyKind::Granted);
        Register(HostPublic);  // private: never listed
    }
    Join(JoinerPublic, named.back().Code);  // taken: no longer listed
    ExpectError(Register(HostPublic, "two\nlines"), LobbyError::BadRequest, "a name with a control");
    ExpectError(Register(HostPublic, std::string(MaxPublicNameChars + 1, 'x')), LobbyError::BadRequest, "a long name");
    std::vector<ListedGame> all;
    // Each page is asked for from the number of games gathered so far. An empty page would make no
    // headway, so the loop stops on one, and the count of pages bounds it as well.
    for (int pages = 0; all.size() < MaxListedGames && pages < 10; ++pages) {
        const LobbyMessage page = List(static_cast<uint8_t>(all.size()));
        ASSERT_EQ(page.Kind, LobbyKind::GameList);
        EXPECT_EQ(page.Total, MaxListedGames);
        EXPECT_EQ(page.First, all.size());
        ASSERT_FALSE(page.Games.empty());
        all.insert(all.end(), page.Games.begin(), page.Games.end());
    }
    ASSERT_EQ(all.size(), MaxListedGames);
    for (size_t i = 0; i < all.size(); ++i) {
        // Room 59 was the newest but is taken, so entry 0 is room 58, entry 1 is room 57 and so on
        // down.
        EXPECT_EQ(all[i].Code, named[58 - i].Code);
        EXPECT_EQ(all[i].Name, names[58 - i]);
    }
    // Asking from past the end still gets an answer, with no games in it.
    EXPECT_TRUE(List(MaxListedGames).Games.empty());
}

TEST_F(LobbyLogic, AnUnprovenSenderNeverGetsMoreBytesThanItSent) {
    LobbyMessage m;
    m.Kind = LobbyKind::RegisterHost;
    m.Request = 9;
    EXPECT_TRUE(Deliver(Stranger, EncodeLobbyMessage(m)).empty()) << "an unpadded registration";
    m.Kind = LobbyKind::ListGames;
    Register(HostPublic, "listed");
    EXPECT_TRUE(Deliver(Stranger, EncodeLobbyMessage(m)).empty()) << "an unpadded list request";
    ParseConnectCode("7K2M9XQ0", m.Code);
    for (LobbyKind kind : {LobbyKind::RegisterHost, LobbyKind::ListGames, LobbyKind::Join}) {
        m.Kind = kind;
        const std::vector<uint8_t> asked = EncodeLobbyRequest(m);
        // Covers whatever comes back, be it a grant, a list or an error, against the padded
        // request that asked for it.
        for (const Reply& r : Deliver(Stranger, asked)) EXPECT_LE(r.Bytes, asked.size()) << "kind " << int(kind);
    }

    // A join with the code of a host with every endpoint it may have, the longest introduction.
    LobbyMessage registration;
    registration.Kind = LobbyKind::RegisterHost;
    // The joiner's introduction carries the host's local endpoints, so filling them to the limit
    // makes it as long as it can be.
    registration.Locals.assign(MaxLocalEndpoints, V6(7, 7, 7777));
    const LobbyMessage granted = Only(Ask(V6(8, 1, 40000), registration));
    m.Kind = LobbyKind::Join;
    m.Code = granted.Code;
    EXPECT_TRUE(Deliver(V6(9, 1, 50000), EncodeLobbyMessage(m)).empty()) << "an unpadded join";
    const std::vector<uint8_t> asked = EncodeLobbyRequest(m);
    const std::vector<Reply> intro = Deliver(V6(9, 1, 50000), asked);
    // A repeated join by the same endpoint would have got one reply. Two replies show that this is
    // the first join to be accepted, so the dropped one left no trace.
    ASSERT_EQ(intro.size(), 2u) << "the unpadded join took the code";
    EXPECT_EQ(intro[0].Message.Kind, LobbyKind::Introduction);
    // Only the first reply goes to the asker; the second goes to the host, which had registered,
    // and is not weighed here.
    EXPECT_LE(intro[0].Bytes, asked.size());
}

TEST_F(LobbyLogic, AnotherVersionIsToldOursAndWhatIsNotARequestIsDropped) {
    LobbyMessage m;
    m.Kind = LobbyKind::Join;
    m.Version = LobbyProtocolVersion + 1;
    m.Request = 5;
    const LobbyMessage refusal = Only(Deliver(Stranger, EncodeLobbyRequest(m)));
    ExpectError(refusal, LobbyError::BadVersion, "a newer game");
    EXPECT_EQ(refusal.Detail, LobbyProtocolVersion);
    // The refusal echoes the request number even across versions, so an older or newer game can
    // match it to what it asked.
    EXPECT_EQ(refusal.Request, 5u);

    const LobbyMessage granted = Register(HostPublic);
    m = granted;  // an answer sent to the lobby
    EXPECT_TRUE(Deliver(Stranger, EncodeLobbyRequest(m)).empty());
    EXPECT_TRUE(Deliver(Stranger, {'K', 'R', 0x04}).empty());
    EXPECT_TRUE(Deliver(Stranger, std::vector<uint8_t>(40, 0xff)).empty());
    // The three are the answer sent as a request, the three-byte datagram and the forty bytes of
    // 0xff. The refused version got a reply and does not count as dropped.
    EXPECT_EQ(Lobby.Counters.Dropped, 3u);
}

TEST_F(LobbyLogic, RelayCredentialsGoOnlyToAPairingWhileItLasts) {
    ExpectError(Relay(0), LobbyError::NoRelay, "no relay configured");
    // In order: the relay's host, its port, the secret that signs logins, and how many seconds a
    // login lasts.
    Lobby.Relay = {"turn.example.net", 3478, "north-wind", 86400};
    const LobbyMessage granted = Register(HostPublic);
    const std::vector<Reply> intro = Join(JoinerPublic, granted.Code);
    EXPECT_TRUE(intro[0].Message.RelayOffered);
    const uint64_t pairing = intro[0].Message.Pairing;
    ExpectError(Relay(pairing ^ 1), LobbyError::NoRelay, "a pairing never made");

    // The host has left once both sides are through; the joiner may still need the relay.
    Leave(HostPublic, granted);
    const LobbyMessage login = Relay(pairing);
    ASSERT_EQ(login.Kind, LobbyKind::RelayCredentials);
    EXPECT_EQ(login.RelayHost, "turn.example.net");
    EXPECT_EQ(login.RelayPort, 3478);
    EXPECT_EQ(login.RelaySeconds, 86400u);
    // The clock has not moved in this test, so the expiry is 1700000000 + 1 + 86400 = 1700086401.
    // It is also the first half of the user name.
    const int64_t expiry = UnixNow + static_cast<int64_t>(NowMs / 1000) + 86400;
    EXPECT_EQ(login.RelayUser, std::to_string(expiry) + ":" + granted.Code.Text());
    EXPECT_EQ(login.RelayPassword, MakeRelayLogin("north-wind", granted.Code.Text(), expiry).Password);

    Wait(Lobby.Limits.PairingSeconds * 1000ull);
    ExpectError(Relay(pairing), LobbyError::NoRelay, "a pairing past its time");
    // There was no Tick after the wait, so the refused request itself removed the pairing that had
    // run out.
    EXPECT_TRUE(Lobby.Pairings.empty());
}

TEST_F(LobbyLogic, EachSideOfAPairingMayTellTheOtherItsRelayedAddressAndNoOneElse) {
    const LobbyMessage granted = Register(HostPublic);
    const uint64_t pairing = Join(JoinerPublic, granted.Code)[0].Message.Pairing;
    const LobbyEndpoint relayed = V4(203, 0, 113, 1, 49170);
    const auto tell = [&](const LobbyEndpoint& from, uint64_t p) {
        LobbyMessage m;
        m.Kind = LobbyKind::RelayAddress;
        m.Pairing = p;
        m.Relayed = relayed;
        return Ask(from, m);
    };
    // Runs the exchange in both directions, since either side may be the one that needs the relay.
    for (const auto& [from, to] : {std::pair{HostPublic, JoinerPublic}, std::pair{JoinerPublic, HostPublic}}) {
        const std::vector<Reply> told = tell(from, pairing);
        // The sender gets its own message back as the answer, and the other side gets the same
        // address unasked, hence with request number 0.
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].To, from);
        EXPECT_EQ(told[1].To, to);
        for (const Reply& r : told) {
            EXPECT_EQ(r.Message.Kind, LobbyKind::PeerRelayAddress);
            EXPECT_EQ(r.Message.Pairing, pairing);
            EXPECT_EQ(r.Message.Relayed, relayed);
        }
        EXPECT_EQ(told[1].Message.Request, 0u);
    }
    // Knowing the pairing number is not enough: the message must come from the endpoint of one of
    // its two sides.
    ExpectError(Only(tell(Stranger, pairing)), LobbyError::NoRelay, "a stranger who learnt the pairing");
    ExpectError(Only(tell(HostPublic, pairing ^ 1)), LobbyError::NoRelay, "a pairing never made");
}

// A fixed known answer. The credentials test above gets its expected password from MakeRelayLogin
// itself, so only this one would notice a change in how the password is made.
TEST(RelayLogin, MatchesTheSharedSecretScheme) {
    // Worked out apart from OpenSSL: base64(HMAC-SHA1("north-wind", "1700086400:ABCDEFGH")).
    const RelayLogin login = MakeRelayLogin("north-wind", "ABCDEFGH", 1700086400);
    EXPECT_EQ(login.User, "1700086400:ABCDEFGH");
    EXPECT_EQ(login.Password, "jF/9F1JO48YQqs7npwJPUYBcB2t=");
}

}  // namespace

namespace {

// Every index the lobby keeps beside its hosts names only hosts it holds, and all of them.
void ExpectIndexesAgree(const LobbyServer& s, int step) {
    // The size check catches a host missing from the order, and the lookups below catch an entry
    // left behind by a removed host or holding an old expiry time.
    ASSERT_EQ(s.ExpiryOrder.size(), s.Hosts.size()) << "step " << step;
    for (const auto& [expires, code] : s.ExpiryOrder) {
        const auto it = s.Hosts.find(code);
        ASSERT_NE(it, s.Hosts.end()) << "step " << step;
        ASSERT_EQ(it->second.ExpiresMs, expires) << "step " << step;
    }
    size_t listed = 0, perSource = 0;
    for (const auto& [code, h] : s.Hosts) {
        ASSERT_EQ(CodeNumber(h.Code), code) << "step " << step;
        // A PublicOrder of 0 means the host is not listed, either because it is private or because
        // a joiner has taken it.
        if (h.PublicOrder) {
            ++listed;
            ASSERT_EQ(s.PublicGames.at(h.PublicOrder), code) << "step " << step;
            ASSERT_FALSE(h.Matched) << "step " << step;
        }
    }
    // Each listed host was found under its own number above, so equal counts leave no room for a
    // list entry without a host.
    ASSERT_EQ(listed, s.PublicGames.size()) << "step " << step;
    for (const auto& [source, n] : s.HostsPerSource) {
        // A source whose last host has gone must lose its entry, not keep one with a count of
        // zero.
        ASSERT_GT(n, 0u) << "step " << step;
        ASSERT_LE(n, s.Limits.MaxHostsPerAddress) << "step " << step;
        perSource += n;
    }
    ASSERT_EQ(perSource, s.Hosts.size()) << "step " << step;
    for (const auto& [from, code] : s.LatestRegistration) {
        // at() throws if the host is gone, and googletest reports that as a failure, so an entry
        // here must be removed together with its host.
        ASSERT_EQ(s.Hosts.at(code).RegisteredFrom, from) << "step " << step;
    }
    ASSERT_LE(s.Hosts.size(), s.Limits.MaxHosts) << "step " << step;
    ASSERT_LE(s.Pairings.size(), s.Limits.MaxHosts) << "step " << step;
    ASSERT_LE(s.Sources.size(), s.Limits.MaxTrackedSources) << "step " << step;
}

}  // namespace

TEST_F(LobbyLogic, ItsIndexesAgreeThroughAnyMixOfRequestsExpiriesAndTicks) {
    // Small limits make 20000 steps run into them often: four IPv4 addresses with five hosts each
    // would be 20, well above the 12 places.
    Lobby.Limits.MaxHosts = 12;
    Lobby.Limits.MaxHostsPerAddress = 5;
    Lobby.Limits.MaxTrackedSources = 6;
    Lobby.Relay = {"turn.example.net", 3478, "north-wind", 600};
    std::vector<LobbyEndpoint> players;
    for (uint8_t i = 0; i < 4; ++i)
        for (uint16_t port : {1000, 1001}) players.push_back(V4(198, 51, 100, i, port));
    players.push_back(V6(1, 1, 1000));
    players.push_back(V6(1, 2, 1000));
    std::vector<LobbyMessage> granted;
    // Starts with one entry so that roll is not given a size of 0 before the first introduction.
    std::vector<uint64_t> pairings{1};
    uint64_t mash = 0x9e3779b97f4a7c15ull;
    // Takes a remainder, so n must not be 0; that is why the cases that use any() first check that
    // something has been granted.
    const auto roll = [&](uint64_t n) {
        mash ^= mash << 7;
        mash ^= mash >> 9;
        return mash % n;
    };
    for (int step = 0; step < 20000; ++step) {
        const LobbyEndpoint& from = players[roll(players.size())];
        // Picks from all grants so far, including those of hosts that have left or expired, so old
        // codes and tokens keep being tried. The sender is drawn separately and is often not the
        // host itself.
        const auto any = [&]() -> const LobbyMessage& { return granted[roll(granted.size())]; };
        std::vector<Reply> replies;
        switch (roll(9)) {
            case 0: {
                LobbyMessage m;
                m.Kind = LobbyKind::RegisterHost;
                m.Name = roll(2) ? "named" : "";
                m.Request = static_cast<uint32_t>(roll(3));  // repeats, as retries would
                replies = Deliver(from, EncodeLobbyRequest(m));
                break;
            }
            case 1:
                if (!granted.empty()) replies = Keep(roll(4) ? from : Stranger, any(), pairings[roll(pairings.size())]);
                break;
            case 2:
                // Leave, List and Relay return one message through Only, so these steps also fail
                // if the lobby gives no answer or several. The wrapping lets the loop below treat
                // them like the rest.
                if (!granted.empty()) replies = {Reply{from, Leave(from, any()), 0}};
                break;
            case 3:
                if (!granted.empty()) replies = Join(from, any().Code);
                break;
            case 4: replies = {Reply{from, List(static_cast<uint8_t>(roll(3)), from), 0}}; break;
            case 5: replies = {Reply{from, Relay(pairings[roll(pairings.size())], from), 0}}; break;
            case 6: replies = Tick(); break;
            // Half the waits are below 300 ms and half reach up to 40 seconds, to mix short delays
            // with ones long enough for things to run out.
            case 7: Wait(roll(2) ? roll(300) : roll(40000)); break;
            case 8: {
                std::vector<uint8_t> junk(roll(200));
                for (uint8_t& b : junk) b = static_cast<uint8_t>(roll(256));
                // About half of the longer datagrams get a fixed start, so the decoder meets
                // random bytes behind a beginning that is not random. The size check keeps the six
                // writes inside the buffer.
                if (junk.size() > 6 && roll(2)) junk[0] = 'K', junk[1] = 'R', junk[2] = 'L', junk[3] = 'B', junk[4] = 1, junk[5] = 0;
                replies = Deliver(from, junk);
                break;
            }
        }
        for (const Reply& r : replies) {
            if (r.Message.Kind == LobbyKind::Granted) granted.push_back(r.Message);
            if (r.Message.Kind == LobbyKind::Introduction) pairings.push_back(r.Message.Pairing);
        }
        ExpectIndexesAgree(Lobby, step);
        // A failed ASSERT only leaves ExpectIndexesAgree, not this loop; without this line the
        // remaining steps would go on reporting the same damage.
        if (HasFatalFailure()) return;
    }
    // Guards against an empty success: if nearly all requests were refused, the indexes would
    // agree simply because little had happened.
    EXPECT_GT(Lobby.Counters.Registered, 100u);
    EXPECT_GT(Lobby.Counters.Joined, 20u);
    EXPECT_GT(Lobby.Counters.Expired, 20u);
}
