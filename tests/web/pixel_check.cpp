// The browser build's pixel code against the plain definitions, run by the module's own
// instruction set (WebAssembly's 128-bit SIMD): glyphs blended in colour and in grey, and the
// whole-picture AND and OR passes, on random pictures. The desktop's tests pin its AVX2 and
// portable paths the same way; pixels.test.mjs runs this under node.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "game/platform/surface_grey.h"
#include "game/platform/surface.h"

namespace {

// Counts every mismatch, including those Fail leaves unprinted, so main's exit code stays right
// however many there are.
int failures = 0;

// Raises the count first and prints only while it is 20 or less, so one broken routine cannot
// flood the log with a line for every pixel.
void Fail(const char* what, int x, int y) {
    if (++failures <= 20) std::printf("differs: %s at (%d, %d)\n", what, x, y);
}

// One glyph for every code point, its coverage as the case sets it.
struct OneGlyph : GlyphSource {
    // G points into Coverage, so it must be rebuilt whenever Coverage is resized, since that can
    // move the buffer.
    Glyph G;
    std::vector<uint8_t> Coverage;
    const Glyph& GetGlyph(char32_t, int, bool) override { return G; }
};

// Coverage mostly bare or full, as glyphs are, with blends between.
uint8_t RandomCoverage(std::mt19937& r) {
    // Of eight equally likely values, 0 to 2 give bare, 3 and 4 give full, and 5 to 7 give a
    // random byte, which may itself be 0 or 255.
    const uint32_t k = r() % 8;
    return k < 3 ? 0 : k < 5 ? 255 : static_cast<uint8_t>(r());
}

// The reference blend, rounded per channel: fg 200 over bg 100 at c 128 is (25600 + 12700 + 127) /
// 255 = 150. The two early returns pass the fourth byte through untouched, from the pixel or from
// the colour, while a true blend builds only three channels and leaves that byte zero.
Colour Blend(Colour pixel, Colour colour, unsigned c) {
    if (c == 0) return pixel;
    if (c >= 255) return colour;
    Colour out = 0;
    for (int shift : {0, 8, 16}) {
        const unsigned fg = (colour >> shift) & 0xFF, bg = (pixel >> shift) & 0xFF;
        out |= ((fg * c + bg * (255 - c) + 127) / 255) << shift;
    }
    return out;
}

// With fourth set, about one pixel in 16 also carries bit 24; otherwise the top byte is zero
// throughout.
void RandomPicture(Surface& s, std::mt19937& r, bool fourth) {
    for (Colour& p : s.Pixels) p = (r() & 0xFFFFFF) | (fourth && r() % 16 == 0 ? 0x01000000u : 0);
}

void CheckGlyphs(std::mt19937& r) {
    auto s = std::make_unique<Surface>();
    auto grey = std::make_unique<GreyPicture>();
    OneGlyph source;
    s->Glyphs = &source;
    for (int i = 0; i < 3000; ++i) {
        const int w = 1 + static_cast<int>(r() % 48), h = 1 + static_cast<int>(r() % 24);
        source.Coverage.resize(static_cast<size_t>(w) * h);
        for (uint8_t& c : source.Coverage) c = RandomCoverage(r);
        source.G = Glyph{w, static_cast<int>(r() % 5) - 2, static_cast<int>(r() % 5) - 2, w, h, source.Coverage.data()};
        // x runs from -20 to SurfaceWidth + 19 and y from -15 to SurfaceHeight + 14, so glyphs get
        // cut at all four edges and some miss the picture entirely.
        const int x = static_cast<int>(r() % (SurfaceWidth + 40)) - 20, y = static_cast<int>(r() % (SurfaceHeight + 30)) - 15;
        const bool fourth = i % 4 == 3;
        RandomPicture(*s, r, fourth);
        const Colour colour = (r() & 0xFFFFFF) | (fourth && r() % 2 ? 0x01000000u : 0);
        // Printing changes the picture in place, so the expected values must come from a copy
        // taken beforehand.
        std::vector<Colour> before(s->Pixels.begin(), s->Pixels.end());
        std::vector<uint8_t> levels(grey->Levels.size());
        for (uint8_t& l : levels) l = static_cast<uint8_t>(r());
        std::copy(levels.begin(), levels.end(), grey->Levels.begin());
        s->ForeColor = colour;
        s->CurrentX = x;
        s->CurrentY = y;
        PrintText(*s, "A");
        const unsigned level = colour & 0xFF;
        // Spreads the level over three equal channels: 0x5A becomes 0x5A5A5A.
        s->ForeColor = level * Colour{0x010101};
        // The pen is set again so the grey print starts from the same place, whatever the first
        // print did to it.
        s->CurrentX = x;
        s->CurrentY = y;
        PrintGreyInRows(*s, *grey, "A", 0, SurfaceHeight - 1);
        for (int py = 0; py < SurfaceHeight; ++py)
            for (int px = 0; px < SurfaceWidth; ++px) {
                const int gx = px - (x + source.G.OffsetX), gy = py - (y + source.G.OffsetY);
                const bool on = gx >= 0 && gx < w && gy >= 0 && gy < h;
                // Coverage is stored row by row, w bytes to a row. Outside the glyph c is 0, so
                // the old pixel is expected and a stray write shows up as a difference.
                const unsigned c = on ? source.Coverage[static_cast<size_t>(gy) * w + gx] : 0;
                const size_t at = static_cast<size_t>(py) * SurfaceWidth + px;
                const Colour want = Blend(before[at], colour, c);
                if (s->Pixels[at] != want) Fail("a glyph in colour", px, py);
                // Grey rows are Stride apart, not SurfaceWidth, so the two pictures need separate
                // indexes.
                const size_t g = static_cast<size_t>(py) * GreyPicture::Stride + px;
                const auto wantGrey = static_cast<uint8_t>(c == 0 ? levels[g] : (level * c + levels[g] * (255 - c) + 127) / 255);
                if (grey->Levels[g] != wantGrey) Fail("a glyph in grey", px, py);
            }
    }
}

// Indexed by pass, so the order must match inRows, the switch and the chain of expected values in
// CheckPasses.
constexpr const char* PassNames[] = {"AND", "OR", "OR then AND", "AND with a colour", "OR with a colour",
                                     "OR then AND in grey"};

void CheckPasses(std::mt19937& r) {
    auto d = std::make_unique<Surface>(), s = std::make_unique<Surface>(), keep = std::make_unique<Surface>();
    auto mask = std::make_unique<GreyPicture>(), picture = std::make_unique<GreyPicture>();
    for (int i = 0; i < 40; ++i) {
        RandomPicture(*d, r, true);
        RandomPicture(*s, r, true);
        const Colour colour = r();
        const std::vector<Colour> before(d->Pixels.begin(), d->Pixels.end());
        // first may exceed last, as in 10 and 5; no row then qualifies and the picture is expected
        // unchanged.
        const int first = static_cast<int>(r() % SurfaceHeight), last = static_cast<int>(r() % SurfaceHeight);
        // True means the pass covers the whole picture and ignores first and last.
        const bool inRows[] = {true, true, true, false, false, false};
        for (int pass = 0; pass < 6; ++pass) {
            // Each pass starts again from the same picture, as the one before it wrote over d.
            std::copy(before.begin(), before.end(), d->Pixels.begin());
            for (uint8_t& l : mask->Levels) l = static_cast<uint8_t>(r());
            for (uint8_t& l : picture->Levels) l = static_cast<uint8_t>(r());
            switch (pass) {
                case 0: CopySurface(*d, *s, RasterOp::SrcAnd); break;
                case 1: CopySurface(*d, *s, RasterOp::SrcPaint); break;
                case 2: OrThenAnd(*d, colour, *s); break;
                case 3: AndRowsWithColour(*d, colour, first, last); break;
                case 4: OrRowsWithColour(*d, colour, first, last); break;
                case 5: OrThenAndGreyRows(*d, mask.get(), *picture, keep.get(), first, last); break;
            }
            for (int y = 0; y < SurfaceHeight; ++y)
                for (int x = 0; x < SurfaceWidth; ++x) {
                    const size_t at = static_cast<size_t>(y) * SurfaceWidth + x;
                    const size_t g = static_cast<size_t>(y) * GreyPicture::Stride + x;
                    const bool row = inRows[pass] || (y >= first && y <= last);
                    const Colour b = before[at], o = s->Pixels[at];
                    // The order matters in the combined passes: with b 0x01, colour 0x10 and o
                    // 0x01, OR then AND gives 0x01, while AND then OR would give 0x11.
                    const Colour want = !row ? b
                                        : pass == 0 ? b & o
                                        : pass == 1 ? b | o
                                        : pass == 2 ? (b | colour) & o
                                        : pass == 3 ? b & colour
                                        : pass == 4 ? b | colour
                                                    : (b | mask->Levels[g] * Colour{0x010101}) & (picture->Levels[g] * Colour{0x010101});
                    if (d->Pixels[at] != want) Fail(PassNames[pass], x, y);
                    // The kept greys are compared only inside the rows, since keep is not reset
                    // between rounds.
                    if (pass == 5 && row && keep->Pixels[at] != picture->Levels[g] * Colour{0x010101})
                        Fail("the greys kept", x, y);
                }
        }
    }
}

}  // namespace

int main() {
    // A fixed seed makes failures repeatable. Both checks draw from this one generator, so an
    // extra draw in CheckGlyphs also changes the pictures CheckPasses sees.
    std::mt19937 random(2027);
    CheckGlyphs(random);
    CheckPasses(random);
    std::printf("%s\n", failures == 0 ? "every pixel as the plain definitions give it" : "pixels differ");
    return failures == 0 ? 0 : 1;
}
