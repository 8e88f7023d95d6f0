#include "game/state_dump.h"

#include <cstdio>

#include "game/form.h"
#include "game/game_state.h"
#include "game/platform/files.h"

namespace {

struct JsonOut {
    std::string Text;
    bool First = true;

    void Key(const char* name) {
        if (!First) Text += ',';
        First = false;
        Text += '"';
        Text += name;
        Text += "\":";
    }
    void Number(double v, bool isFloat) {
        char buf[40];
        if (isFloat) std::snprintf(buf, sizeof buf, "%.9g", v);
        else std::snprintf(buf, sizeof buf, "%.0f", v);
        Text += buf;
    }
    void Field(const char* name, float v) { Key(name); Number(v, true); }
    void Field(const char* name, long long v) { Key(name); Number(static_cast<double>(v), false); }
    void Open(char c) { Text += c; First = true; }
    void Close(char c) { Text += c; First = false; }
    void Comma() { if (!First) Text += ','; First = false; }
};

template <typename T>
void IntField(JsonOut& j, const char* name, T v) { j.Field(name, static_cast<long long>(v)); }

void FloatArray(JsonOut& j, const char* name, const float* v, int n) {
    j.Key(name);
    j.Open('[');
    for (int i = 0; i < n; ++i) { j.Comma(); j.Number(v[i], true); }
    j.Close(']');
}

void DumpPlayer(JsonOut& j, const PlayerRecord& p) {
    j.Open('{');
    IntField(j, "StartX", p.StartX);
    IntField(j, "StartY", p.StartY);
    IntField(j, "StartSegment", p.StartSegment);
    j.Field("X", p.X);
    j.Field("Y", p.Y);
    FloatArray(j, "TrailX", p.TrailX, 10);
    FloatArray(j, "TrailY", p.TrailY, 10);
    j.Field("VX", p.VX);
    j.Field("VY", p.VY);
    j.Field("Bearing", p.Bearing);
    j.Field("Speed", p.Speed);
    IntField(j, "Ground", p.Ground);
    IntField(j, "Action", p.Action);
    IntField(j, "PrevAction", p.PrevAction);
    IntField(j, "FloorBelow", p.FloorBelow);
    IntField(j, "NearEdge", p.NearEdge);
    j.Field("NearEdgeDist", p.NearEdgeDist);
    j.Field("NearEdgeDX", p.NearEdgeDX);
    IntField(j, "DashTimer", p.DashTimer);
    IntField(j, "StunTimer", p.StunTimer);
    IntField(j, "HoldFrames", p.HoldFrames);
    IntField(j, "SpawnTimer", p.SpawnTimer);
    IntField(j, "Stocks", p.Stocks);
    IntField(j, "ComMode", p.ComMode);
    IntField(j, "LandingForecast", p.LandingForecast);
    IntField(j, "WallContact", p.WallContact);
    IntField(j, "ComPattern", p.ComPattern);
    IntField(j, "ComStrength", p.ComStrength);
    IntField(j, "Points", p.Points);
    IntField(j, "PointsDelta", p.PointsDelta);
    IntField(j, "PointsDeltaTimer", p.PointsDeltaTimer);
    IntField(j, "HasCollided", p.HasCollided);
    j.Close('}');
}

}  // namespace

std::string DumpStateJson(const GameState& g, const Form1& w) {
    JsonOut j;
    j.Open('{');
    j.Key("Screen");
    j.Text += '"';
    j.Text += w.Host.ScreenName;
    j.Text += '"';
    IntField(j, "Frame", w.Host.WaitCount);
    j.Key("Players");
    j.Open('[');
    for (const PlayerRecord& p : g.Players) { j.Comma(); DumpPlayer(j, p); }
    j.Close(']');
    j.Key("ImpactCircles");
    j.Open('[');
    for (const ImpactCircle& c : g.ImpactCircles) {
        j.Comma();
        j.Open('{');
        j.Field("CenterX", c.CenterX);
        j.Field("CenterY", c.CenterY);
        j.Field("Heading", c.Heading);
        j.Field("Power", c.Power);
        IntField(j, "Life", c.Life);
        IntField(j, "Owner", c.Owner);
        j.Close('}');
    }
    j.Close(']');
    j.Key("Segments");
    j.Open('[');
    for (int i = 0; i < g.SegmentCount && i < MaxSegments; ++i) {
        const StageSegment& s = g.Segments[i];
        j.Comma();
        j.Open('{');
        IntField(j, "Left", s.Left);
        IntField(j, "Top", s.Top);
        IntField(j, "Width", s.Width);
        IntField(j, "Height", s.Height);
        j.Field("SlideSpeed", s.SlideSpeed);
        IntField(j, "Movable", s.Movable);
        j.Close('}');
    }
    j.Close(']');
    j.Key("WallImpacts");
    j.Open('[');
    for (const WallImpact& wi : g.WallImpacts) {
        j.Comma();
        j.Open('{');
        IntField(j, "SegmentIndex", wi.SegmentIndex);
        j.Field("ImpactSpeed", wi.ImpactSpeed);
        IntField(j, "FlashTimer", wi.FlashTimer);
        j.Close('}');
    }
    j.Close(']');
    IntField(j, "QuitRequested", g.QuitRequested);
    IntField(j, "LoopIndex", g.LoopIndex);
    IntField(j, "LoopCounter", g.LoopCounter);
    IntField(j, "StartCountdown", g.StartCountdown);
    IntField(j, "SegmentCount", g.SegmentCount);
    IntField(j, "SideWalls", g.SideWalls);
    IntField(j, "StageLayout", g.StageLayout);
    IntField(j, "PlayMode", g.PlayMode);
    IntField(j, "FramesLeft", g.FramesLeft);
    IntField(j, "StageNumber", g.StageNumber);
    IntField(j, "GameMode", g.GameMode);
    IntField(j, "StockSetting", g.StockSetting);
    IntField(j, "TimeLimit", g.TimeLimit);
    IntField(j, "TotalScore", g.TotalScore);
    IntField(j, "DrawSettings", g.DrawSettings);
    for (int table = 0; table < 2; ++table) {
        j.Key(table == 0 ? "HighScorePoints" : "HighScoreStages");
        j.Open('[');
        for (int c = 0; c < 4; ++c) {
            j.Comma();
            j.Open('[');
            for (int r = 0; r < 3; ++r) {
                j.Comma();
                j.Number(table == 0 ? g.HighScores.HighScorePoints[c][r] : g.HighScores.HighScoreStages[c][r], false);
            }
            j.Close(']');
        }
        j.Close(']');
    }
    IntField(j, "LastTick", g.LastTick);
    IntField(j, "MenuGotitleEnabled", w.Host.Menu.GotitleEnabled ? 1 : 0);
    j.Close('}');
    j.Text += '\n';
    return j.Text;
}

bool WriteStateJson(const GameState& g, const Form1& w, const std::string& folder, const std::string& relative,
                    std::string& why) {
    return ReplaceFileInFolder(folder, relative, DumpStateJson(g, w), why);
}
