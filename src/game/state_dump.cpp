/*
 * Builds one JSON object from the game state and a few values of the host, and can write it to a
 * file. Small helpers turn floats, integers and player records into JSON values; DumpStateJson
 * gathers the arrays first and then places them among the single fields. Keys keep the order in
 * which they are written here, because StateJson uses an ordered map. The synctest parses these
 * dumps to name the fields that differ, so the key names also appear in its messages.
 */
#include "game/state_dump.h"

#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/files.h"
#include "game/state_json.h"

namespace {

using Json = StateJson;

// Not a number or infinite gives null: JSON has neither.
Json FloatJson(float v) { return v; }

// Gives integer fields one signed JSON type whatever their width; a bool passed here prints as 0
// or 1, not as false or true.
template <typename T>
Json IntJson(T v) {
    return static_cast<long long>(v);
}

// The caller vouches for `n`: the pointer carries no length, so it must not exceed the array
// behind it.
Json FloatArray(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(FloatJson(v[i]));
    return a;
}

// A braced list whose entries are all pairs starting with a string becomes a JSON object. An entry
// of another shape would turn the whole list into an array, so each line must stay a name and one
// value.
Json PlayerJson(const PlayerRecord& p) {
    return {
        {"StartX", IntJson(p.StartX)},
        {"StartY", IntJson(p.StartY)},
        {"StartSegment", IntJson(p.StartSegment)},
        {"X", FloatJson(p.X)},
        {"Y", FloatJson(p.Y)},
        {"TrailX", FloatArray(p.TrailX, 10)},
        {"TrailY", FloatArray(p.TrailY, 10)},
        {"VX", FloatJson(p.VX)},
        {"VY", FloatJson(p.VY)},
        {"Bearing", FloatJson(p.Bearing)},
        {"Speed", FloatJson(p.Speed)},
        {"Ground", IntJson(p.Ground)},
        {"Action", IntJson(p.Action)},
        {"PrevAction", IntJson(p.PrevAction)},
        {"FloorBelow", IntJson(p.FloorBelow)},
        {"NearEdge", IntJson(p.NearEdge)},
        {"NearEdgeDist", FloatJson(p.NearEdgeDist)},
        {"NearEdgeDX", FloatJson(p.NearEdgeDX)},
        {"DashTimer", IntJson(p.DashTimer)},
        {"StunTimer", IntJson(p.StunTimer)},
        {"HoldFrames", IntJson(p.HoldFrames)},
        {"SpawnTimer", IntJson(p.SpawnTimer)},
        {"Stocks", IntJson(p.Stocks)},
        {"ComMode", IntJson(p.ComMode)},
        {"LandingForecast", IntJson(p.LandingForecast)},
        {"WallContact", IntJson(p.WallContact)},
        {"ComPattern", IntJson(p.ComPattern)},
        {"ComStrength", IntJson(p.ComStrength)},
        {"Points", IntJson(p.Points)},
        {"PointsDelta", IntJson(p.PointsDelta)},
        {"PointsDeltaTimer", IntJson(p.PointsDeltaTimer)},
        {"HasCollided", IntJson(p.HasCollided)},
    };
}

}  // namespace

std::string DumpStateJson(const GameState& g, const Form1& w) {
    Json players = Json::array();
    for (const PlayerRecord& p : g.Players) players.push_back(PlayerJson(p));
    Json circles = Json::array();
    for (const ImpactCircle& c : g.ImpactCircles)
        circles.push_back({{"CenterX", FloatJson(c.CenterX)},
                           {"CenterY", FloatJson(c.CenterY)},
                           {"Heading", FloatJson(c.Heading)},
                           {"Power", FloatJson(c.Power)},
                           {"Life", IntJson(c.Life)},
                           {"Owner", IntJson(c.Owner)}});
    Json segments = Json::array();
    // Only segments in use are written, and the second bound keeps a count above MaxSegments from
    // reading past the array. A count of 0 leaves an empty array.
    for (int i = 0; i < g.SegmentCount && i < MaxSegments; ++i) {
        const StageSegment& s = g.Segments[i];
        segments.push_back({{"Left", IntJson(s.Left)},
                            {"Top", IntJson(s.Top)},
                            {"Width", IntJson(s.Width)},
                            {"Height", IntJson(s.Height)},
                            {"SlideSpeed", FloatJson(s.SlideSpeed)},
                            {"Movable", IntJson(s.Movable)}});
    }
    Json walls = Json::array();
    for (const WallImpact& wi : g.WallImpacts)
        walls.push_back({{"SegmentIndex", IntJson(wi.SegmentIndex)},
                         {"ImpactSpeed", FloatJson(wi.ImpactSpeed)},
                         {"FlashTimer", IntJson(wi.FlashTimer)}});
    Json points = Json::array(), stages = Json::array();
    // Four outer arrays of three entries each, the same shape for points and stages. back() is the
    // inner array pushed just above, so the pushes must come before the inner loop.
    for (int c = 0; c < 4; ++c) {
        points.push_back(Json::array());
        stages.push_back(Json::array());
        for (int r = 0; r < 3; ++r) {
            points.back().push_back(IntJson(g.HighScores.HighScorePoints[c][r]));
            stages.back().push_back(IntJson(g.HighScores.HighScoreStages[c][r]));
        }
    }
    // The arrays are moved in, not copied, and must not be used after this. Screen, Frame and
    // MenuGotitleEnabled come from the host rather than the game state, so two states dumped with
    // the same form agree on them.
    const Json dump = {
        {"Screen", ScreenName(w.Host.Running)},
        {"Frame", IntJson(w.Host.WaitCount)},
        {"Players", std::move(players)},
        {"ImpactCircles", std::move(circles)},
        {"Segments", std::move(segments)},
        {"WallImpacts", std::move(walls)},
        {"QuitRequested", IntJson(g.QuitRequested)},
        {"StartCountdown", IntJson(g.StartCountdown)},
        {"SegmentCount", IntJson(g.SegmentCount)},
        {"SideWalls", IntJson(g.SideWalls)},
        {"StageLayout", IntJson(g.StageLayout)},
        {"PlayMode", IntJson(g.PlayMode)},
        {"FramesLeft", IntJson(g.FramesLeft)},
        {"StageNumber", IntJson(g.StageNumber)},
        {"GameMode", IntJson(g.GameMode)},
        {"StockSetting", IntJson(g.StockSetting)},
        {"TimeLimit", IntJson(g.TimeLimit)},
        {"TotalScore", IntJson(g.TotalScore)},
        {"DrawSettings", IntJson(g.DrawSettings)},
        {"HighScorePoints", std::move(points)},
        {"HighScoreStages", std::move(stages)},
        {"LastTick", IntJson(g.LastTick)},
        {"MenuGotitleEnabled", IntJson(w.Host.Menu.GotitleEnabled ? 1 : 0)},
    };
    // dump() without an indent puts everything on one line, and the newline ends it. Floats that
    // JSON cannot hold come out as null here.
    return dump.dump() + "\n";
}

// The whole text is built in memory before the file is touched; a failure of the write reaches the
// caller through the result and `why`.
bool WriteStateJson(const GameState& g, const Form1& w, const std::string& folder, const std::string& relative,
                    std::string& why) {
    return ReplaceFileInFolder(folder, relative, DumpStateJson(g, w), why);
}
