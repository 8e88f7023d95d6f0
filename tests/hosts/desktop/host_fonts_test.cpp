// The system glyph source: every text the game prints has glyphs, glyphs are cached,
// and a machine without a suitable font still gets a working (if plainer) source.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hosts/desktop/fonts.h"
#include "support/test_support.h"

namespace {

// Decodes well-formed UTF-8 (the game's own literals).
std::u32string CodePoints(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte, leaving 5, 4 or 3 bits for lengths 2, 3
        // and 4. For "並" (E4 B8 A6): E4 gives 4, B8 makes it 0x138, and A6 makes it 0x4E26.
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<size_t>(n);
    }
    return out;
}

// One pixel more than half covered is enough. The box and the pointer are checked first, because
// an empty glyph may have no coverage to read.
bool Inked(const Glyph& g) {
    if (g.Width <= 0 || g.Height <= 0 || !g.Coverage) return false;
    for (int i = 0; i < g.Width * g.Height; ++i)
        if (g.Coverage[i] > 128) return true;
    return false;
}

// The glyph test below covers just these texts, so a new text in the game is checked only once it
// is added here.
constexpr const char* GameTexts[] = {
    "強い", "並", "弱い", "積極的", "割と普通 ", "控え目", "普通", "延長戦", "ゲーム", "タイトルへ戻る", "終了",
    "描画設定", "残像", "衝撃円", "壁への衝撃", "最終スコア: ", " 位にランクイン！", "←  Records  →", "↑", "↓", "→>>",
    "<<←", "<<Z", "C>>", "KorrivanRound", "Press Space Key to Start", "Ready...", "GO!", "TIME UP", "YOU WIN!",
    "ALL CLEAR!", "Com Pattern", "Com Strength", "Rest:", "No.", "1st 2nd 3rd", "+-0123456789", " pts."};

TEST(HostFonts, SystemFaceIsJapaneseCapable) {
    std::string warning;
    std::optional<FontFace> face = ChooseUiFontFace(PreferredFontPatterns(), warning);
    ASSERT_TRUE(face.has_value()) << warning;
    EXPECT_TRUE(face->Japanese) << face->Family;
    // The warning is kept for fallbacks, so a suitable face must leave it empty.
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_FALSE(face->File.empty());
}

TEST(HostFonts, EveryGameTextHasInkedGlyphsInBothWeights) {
    GlyphSource& glyphs = TestGlyphs();
    for (const char* text : GameTexts) {
        for (char32_t c : CodePoints(text)) {
            for (int size : {9, 12, 20}) {
                for (bool bold : {false, true}) {
                    const Glyph& g = glyphs.GetGlyph(c, size, bold);
                    // Names the character, size and weight in the message of any check that fails
                    // in this pass. The stream goes back to decimal before the size is printed.
                    SCOPED_TRACE(::testing::Message() << "text '" << text << "' U+" << std::hex
                                                      << static_cast<unsigned>(c) << std::dec << " size " << size
                                                      << (bold ? " bold" : ""));
                    EXPECT_GT(g.Advance, 0);
                    if (c == U' ') {
                        // A space moves the pen but has no box, so the ink and position checks
                        // below do not apply to it.
                        EXPECT_EQ(g.Width * g.Height, 0);
                        continue;
                    }
                    EXPECT_TRUE(Inked(g));
                    // The ink stays inside a cell of about the font's height below the top line.
                    const int pixels = size * 96 / 72;
                    EXPECT_GE(g.OffsetY, -1);
                    // At size 9 the cell is 12 pixels and the glyph may reach 12 + 4 + 1 = 17
                    // below the top line, which leaves room for descenders. At size 20 the
                    // division rounds down to 26 pixels and the limit is 35.
                    EXPECT_LE(g.OffsetY + g.Height, pixels + pixels / 3 + 1);
                    EXPECT_GE(g.OffsetX, -2);
                    // Ink may run past the advance by about a third of the height, since strokes
                    // can overhang the next character's cell.
                    EXPECT_LE(g.OffsetX + g.Width, g.Advance + pixels / 3 + 1);
                }
            }
        }
    }
}

TEST(HostFonts, GlyphShapesFollowSizeWeightAndBaseline) {
    GlyphSource& glyphs = TestGlyphs();
    // Both references are held while more glyphs are fetched, which relies on the stable addresses
    // that GlyphsAreCachedForTheSourcesLife checks.
    const Glyph& small = glyphs.GetGlyph(U'強', 9, false);
    const Glyph& large = glyphs.GetGlyph(U'強', 20, false);
    EXPECT_GT(large.Advance, small.Advance);
    EXPECT_GT(large.Height, small.Height);
    // Full-width kanji: the advance is the em, 12 pixels at 9 points and 96 dpi.
    EXPECT_EQ(small.Advance, 12);

    const Glyph& regular = glyphs.GetGlyph(U'H', 12, false);
    const Glyph& bold = glyphs.GetGlyph(U'H', 12, true);
    int inkRegular = 0, inkBold = 0;
    for (int i = 0; i < regular.Width * regular.Height; ++i) inkRegular += regular.Coverage[i];
    for (int i = 0; i < bold.Width * bold.Height; ++i) inkBold += bold.Coverage[i];
    // Total coverage stands for stroke weight. Bold must have over a fifth more, so a bold request
    // answered with the regular shape fails.
    EXPECT_GT(inkBold, inkRegular * 6 / 5);

    // 'x' sits on the baseline with 'H' but starts lower; 'g' hangs below it.
    const Glyph& x = glyphs.GetGlyph(U'x', 12, false);
    const Glyph& g = glyphs.GetGlyph(U'g', 12, false);
    const Glyph& h = glyphs.GetGlyph(U'H', 12, false);
    // OffsetY counts downwards from the top line, so a larger value starts lower, and OffsetY +
    // Height is the glyph's bottom edge.
    EXPECT_GT(x.OffsetY, h.OffsetY);
    // One pixel of play, because outlines are fitted to whole pixels.
    EXPECT_NEAR(x.OffsetY + x.Height, h.OffsetY + h.Height, 1);
    EXPECT_GT(g.OffsetY + g.Height, h.OffsetY + h.Height + 1);
    // Proportional face: 'i' is narrower than 'W'.
    EXPECT_LT(glyphs.GetGlyph(U'i', 12, false).Advance, glyphs.GetGlyph(U'W', 12, false).Advance);
}

TEST(HostFonts, GlyphsAreCachedForTheSourcesLife) {
    GlyphSource& glyphs = TestGlyphs();
    // The addresses are compared, not the contents: a caller may keep a glyph and its coverage
    // while others are fetched, so neither may move as the cache grows.
    const Glyph* first = &glyphs.GetGlyph(U'衝', 11, true);
    const uint8_t* coverage = first->Coverage;
    for (char32_t c = U'A'; c <= U'z'; ++c) glyphs.GetGlyph(c, 11, true);  // grow the cache meanwhile
    EXPECT_EQ(&glyphs.GetGlyph(U'衝', 11, true), first);
    EXPECT_EQ(glyphs.GetGlyph(U'衝', 11, true).Coverage, coverage);
    // Weight and size belong to the cache key; without them one shape would be returned for all.
    EXPECT_NE(&glyphs.GetGlyph(U'衝', 11, false), first);
    EXPECT_NE(&glyphs.GetGlyph(U'衝', 12, true), first);
}

TEST(HostFonts, SizesOutOfRangeGiveEmptyGlyphs) {
    GlyphSource& glyphs = TestGlyphs();
    // Zero, negative and far too large sizes all give a glyph with neither box nor advance, unlike
    // a space, which still has an advance.
    for (int size : {0, -3, 100000}) {
        const Glyph& g = glyphs.GetGlyph(U'A', size, false);
        EXPECT_EQ(g.Width * g.Height, 0) << size;
        EXPECT_EQ(g.Advance, 0) << size;
    }
    // The first value past the last Unicode code point, 0x10FFFF.
    EXPECT_EQ(glyphs.GetGlyph(0x110000, 12, false).Advance, 0);
}

TEST(HostFonts, WithoutAJapaneseFaceFallsBackAndSaysSo) {
    // DejaVu Sans has Latin letters and arrows but no kana or kanji.
    std::optional<FontFace> dejavu = MatchFontFace("DejaVu Sans");
    // A match can come back under another family name, so the name is compared as well before the
    // test relies on this face.
    if (!dejavu || dejavu->Family != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed";
    ASSERT_FALSE(dejavu->Japanese);
    std::string warning;
    // DejaVu Sans is the only pattern given, so the fallback is reached even on a machine that has
    // a Japanese font.
    std::unique_ptr<GlyphSource> glyphs = CreateGlyphSourceFromPatterns({"DejaVu Sans"}, warning);
    EXPECT_EQ(warning, "no Japanese-capable font found; using DejaVu Sans");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_TRUE(Inked(glyphs->GetGlyph(U'G', 12, true)));
    glyphs->GetGlyph(U'強', 12, false);  // whatever the face has for it; it must not crash
}

TEST(HostFonts, AnUnreadableFontGivesASourceThatDrawsNothing) {
    FontFace missing;
    missing.File = "/nonexistent/none.ttf";
    missing.Family = "None";
    std::string warning;
    std::unique_ptr<GlyphSource> glyphs = CreateGlyphSourceFromFace(missing, warning);
    // The failure is reported through the warning, and the caller still gets a source it can ask
    // for glyphs.
    ASSERT_NE(glyphs, nullptr);
    EXPECT_NE(warning.find("cannot read the font /nonexistent/none.ttf"), std::string::npos) << warning;
    // Only 'A' is asked for in bold, so both weights are tried, along with a kanji and a space.
    for (char32_t c : {U'A', U'強', U' '}) {
        const Glyph& g = glyphs->GetGlyph(c, 12, c == U'A');
        EXPECT_EQ(g.Width * g.Height, 0);
        EXPECT_EQ(g.Coverage, nullptr);
    }
}

}  // namespace
