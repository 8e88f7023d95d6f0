// Texts that fit: every text the game prints, at its size and weight, drawn with the
// system face inside the room the layout gives it, narrowed only where it must be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "hosts/desktop/fonts.h"
#include "game/platform/text_fit.h"
#include "support/test_support.h"

namespace {

// Narrower than this, a text no longer reads as the same face.
constexpr double NarrowestShare = 0.6;

TEST(TextFit, RoomPatternsStandForNumbers) {
    struct Case {
        const char* Pattern;
        const char* Text;
        bool Matches;
    };
    const Case cases[] = {
        {"# pts.", "1125 pts.", true},      {"# pts.", "+30 pts.", true},   {"# pts.", "-5 pts.", true},
        {"# pts.", " pts.", false},         {"# pts.", "12 pts", false},    {"TIME #.#", "TIME 012.50", true},
        {"TIME #.#", "TIME ", false},       {"Stage #", "Stage 6", true},   {"Stage #", "Stage x", false},
        {"Round", "Round", true},           {"Round", "Rounds", false},     {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesRoomPattern(c.Pattern, c.Text), c.Matches) << c.Pattern << " / " << c.Text;
}

// The table of the widest form of every text: natural width, drawn width, room.
TEST(TextFit, EveryTextInItsWidestFormFitsItsRoom) {
    GlyphSource& glyphs = TestGlyphs();
    const bool print = std::getenv("KORRIVAN_TEXT_FIT_TABLE") != nullptr;
    if (print) std::printf("| text | size | natural | drawn | room |\n|---|---|---|---|---|\n");
    for (const TextRoom& r : TextRooms()) {
        TextWidths t;
        ASSERT_TRUE(MeasureFittedText(glyphs, r.Widest, r.Size, r.Bold, r.X, t)) << "the system source fits texts";
        SCOPED_TRACE(::testing::Message() << "'" << r.Widest << "' " << r.Size << (r.Bold ? " bold" : "") << " at x "
                                          << r.X << ": natural " << t.Natural << ", drawn " << t.Drawn << ", room "
                                          << t.Room);
        if (print)
            std::printf("| %s | %d%s | %d | %d | %d |\n", r.Widest, r.Size, r.Bold ? " bold" : "", t.Natural, t.Drawn,
                        t.Room);
        EXPECT_GT(t.Natural, 0);
        EXPECT_LE(t.Drawn, t.Room);
        EXPECT_GE(t.Share, NarrowestShare);
        // Just enough: a text that fits as it is keeps its width, a narrowed one fills its room.
        if (t.Natural <= t.Room) {
            EXPECT_EQ(t.Drawn, t.Natural);
        } else {
            EXPECT_GE(t.Drawn, t.Room * 9 / 10);
        }
    }
}

// Records every text printed (forwarding the glyphs), so a played game shows which texts
// the game really prints, where and how.
struct RecordingGlyphs : GlyphSource {
    GlyphSource& Real;
    std::set<std::tuple<std::string, int, bool, int>> Printed;
    explicit RecordingGlyphs(GlyphSource& real) : Real(real) {}
    const Glyph& GetGlyph(char32_t c, int size, bool bold) override { return Real.GetGlyph(c, size, bold); }
    void BeginText(std::string_view utf8, int size, bool bold, int x) override {
        Printed.emplace(std::string(utf8), size, bold, x);
        Real.BeginText(utf8, size, bold, x);
    }
};

// Keys mashed at random over whole games from the title: every screen, mode and result.
std::string MashedScript(uint32_t seed, uint32_t waits) {
    static const char* keys[] = {"z", "c", "x", "period", "oem102", "slash", "space", "shift",
                                 "enter", "left", "up", "right", "down", "escape"};
    std::mt19937 random(seed);
    std::string s;
    bool down[14] = {};
    for (uint32_t wait = 1; wait < waits; wait += 1 + random() % 12) {
        const size_t k = random() % 14;
        // Escape pauses; held down rarely, so matches run on.
        if (k == 13 && random() % 8 != 0) continue;
        s += std::to_string(wait) + (down[k] ? " up " : " down ") + keys[k] + "\n";
        down[k] = !down[k];
    }
    return s + std::to_string(waits) + " close\n";
}

bool Listed(const std::string& text, int size, bool bold) {
    for (const TextRoom& r : TextRooms())
        if (r.Size == size && r.Bold == bold && MatchesRoomPattern(r.Text, text)) return true;
    return false;
}

TEST(TextFit, EveryTextPrintedInPlayIsListedAndFitsWhereItStands) {
    RecordingGlyphs recording(TestGlyphs());
    for (uint32_t seed : {1u, 2u}) {
        HeadlessGame game;
        game.Os.ShowEveryPicture = true;  // every text printed, as in a window
        Pictures& p = game.W().Pics;
        for (Surface* s : {&p.PicMain, &p.PicBack, &p.PicLogo}) s->Glyphs = &recording;
        p.Glyphs = &recording;
        game.Play(MashedScript(seed, 50000), seed);
    }
    std::set<std::string> seen;
    for (const auto& [text, size, bold, x] : recording.Printed) {
        seen.insert(text);
        if (text.empty() || x >= SurfaceWidth) continue;
        SCOPED_TRACE(::testing::Message() << "'" << text << "' " << size << (bold ? " bold" : "") << " at x " << x);
        EXPECT_TRUE(Listed(text, size, bold)) << "a text the table does not know";
        TextWidths t;
        ASSERT_TRUE(MeasureFittedText(TestGlyphs(), text, size, bold, x, t));
        if (t.Room > 0) {
            EXPECT_LE(t.Drawn, t.Room);
        }
    }
    // The mashing reached the screens whose texts matter most.
    for (const char* text : {"Single Game", "Man vs Man", "Press Space Key to Start", "Ready...", "GO!", "Dash OK!",
                             "PAUSE", "Score Record"})
        EXPECT_TRUE(seen.count(text)) << "no game printed '" << text << "'";
}

}  // namespace
