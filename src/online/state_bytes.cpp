/*
 * Flattens a GameState into bytes, rebuilds one from bytes, and hashes byte strings. A single
 * templated walk over the fields serves both directions: Writer appends each field it is handed
 * and Reader fills each from the buffer, so the two agree on order and width. Decoding fills a
 * copy, which replaces the caller's state only once its length and its index ranges have passed.
 */
#include "online/state_bytes.h"

#include <cstring>
#include <type_traits>

#include "stages/stages.h"
#include "state/game_state.h"

namespace {

// Calls visit(field) for every field, in one order for writing, reading and hashing.
template <typename P, typename F>
void VisitPlayer(P& p, F& visit) {
    // P is deduced const when encoding and mutable when decoding. Moving, adding or retyping a
    // field here changes the encoding and the hashes taken over it.
    visit(p.StartX); visit(p.StartY); visit(p.StartSegment); visit(p.X); visit(p.Y);
    for (auto& v : p.TrailX) visit(v);
    for (auto& v : p.TrailY) visit(v);
    visit(p.VX); visit(p.VY); visit(p.Bearing); visit(p.Speed); visit(p.Ground); visit(p.Action);
    visit(p.PrevAction); visit(p.FloorBelow); visit(p.NearEdge); visit(p.NearEdgeDist);
    visit(p.NearEdgeDX); visit(p.DashTimer); visit(p.StunTimer); visit(p.HoldFrames);
    visit(p.SpawnTimer); visit(p.Stocks); visit(p.ComMode); visit(p.LandingForecast);
    visit(p.WallContact); visit(p.ComPattern); visit(p.ComStrength); visit(p.Points);
    visit(p.PointsDelta); visit(p.PointsDeltaTimer); visit(p.HasCollided);
}

// A field left out of this walk keeps the receiver's own value after a decode, and a difference in
// it does not show in the hash.
template <typename G, typename F>
void VisitGameState(G& g, F& visit) {
    for (auto& p : g.Players) VisitPlayer(p, visit);
    for (auto& c : g.ImpactCircles) {
        visit(c.CenterX); visit(c.CenterY); visit(c.Heading); visit(c.Power); visit(c.Life); visit(c.Owner);
    }
    for (auto& s : g.Segments) {
        visit(s.Left); visit(s.Top); visit(s.Width); visit(s.Height); visit(s.SlideSpeed); visit(s.Movable);
    }
    for (auto& wi : g.WallImpacts) { visit(wi.SegmentIndex); visit(wi.ImpactSpeed); visit(wi.FlashTimer); }
    visit(g.QuitRequested); visit(g.StartCountdown); visit(g.SegmentCount); visit(g.SideWalls);
    visit(g.StageLayout); visit(g.PlayMode); visit(g.FramesLeft); visit(g.StageNumber); visit(g.GameMode);
    visit(g.StockSetting); visit(g.TimeLimit); visit(g.TotalScore); visit(g.DrawSettings);
    for (auto& row : g.HighScores.HighScorePoints) for (auto& v : row) visit(v);
    for (auto& row : g.HighScores.HighScoreStages) for (auto& v : row) visit(v);
    visit(g.RandomState); visit(g.ComDrivesBoth); visit(g.OvertimeOf); visit(g.OvertimeLayout);
    visit(g.OvertimePattern); visit(g.OnlineSession);
}

// Little-endian whatever the host: floats by their bit pattern.
template <typename T>
void AppendField(std::vector<uint8_t>& out, const T& v) {
    // Stops a struct, pointer or enum field at compile time; visiting members one by one also
    // keeps padding bytes out of the hash.
    static_assert(std::is_arithmetic_v<T>);
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

struct Writer {
    std::vector<uint8_t>& Out;
    template <typename T> void operator()(const T& v) { AppendField(Out, v); }
};

struct Reader {
    const uint8_t* Bytes;
    size_t Size;
    size_t At = 0;
    bool Short = false;
    template <typename T> void operator()(T& v) {
        // At never passes Size, so the subtraction cannot wrap. A smaller field may still be read
        // after a miss, but Short stays set and the decode fails.
        if (Size - At < sizeof(T)) { Short = true; return; }
        std::memcpy(&v, Bytes + At, sizeof(T));
        At += sizeof(T);
    }
};

// The fields the game uses as indices or table choices, inside their tables.
bool IndicesInRange(const GameState& g) {
    if (g.SegmentCount > MaxSegments || g.StageLayout >= LayoutCount || g.PlayMode > 1 || g.DrawSettings > AllDrawSettings) return false;
    for (const PlayerRecord& p : g.Players) {
        // Ground may equal SegmentCount because 0 means in the air: with 5 segments, 0 to 5 pass.
        // StartSegment is a plain index and must stay below MaxSegments.
        if (p.StartSegment >= MaxSegments || p.Ground > g.SegmentCount || p.Action > LastAction || p.PrevAction > LastAction) return false;
        if (p.ComPattern > 2 || p.ComStrength > 2 || p.LandingForecast > 3) return false;
        // NoNearEdge is let through first, as it need not lie within the two values per segment.
        if (p.NearEdge != NoNearEdge && p.NearEdge >= 2 * MaxSegments) return false;
    }
    for (const ImpactCircle& c : g.ImpactCircles)
        if (c.Owner > 1) return false;
    for (const WallImpact& wi : g.WallImpacts)
        if (wi.SegmentIndex >= MaxSegments) return false;
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeGameState(const GameState& g) {
    std::vector<uint8_t> out;
    out.reserve(1536);
    Writer w{out};
    VisitGameState(g, w);
    return out;
}

bool DecodeGameState(const uint8_t* bytes, size_t size, GameState& g) {
    GameState decoded = g;
    Reader r{bytes, size};
    VisitGameState(decoded, r);
    // Short catches too few bytes, the comparison catches leftover ones.
    if (r.Short || r.At != size) return false;
    if (!IndicesInRange(decoded)) return false;
    g = decoded;
    return true;
}

// Empty input returns the seed. Passing an earlier result as the seed continues that hash, as if
// both inputs had been joined.
uint64_t HashBytes(const uint8_t* bytes, size_t size, uint64_t seed) {
    uint64_t h = seed;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t HashGameState(const GameState& g) {
    std::vector<uint8_t> bytes = EncodeGameState(g);
    return HashBytes(bytes.data(), bytes.size());
}
