// Software picture surfaces: the three 300 by 200 pictures every drawing goes to.
// Pure C++; the glyphs for printing come from a GlyphSource the platform supplies.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// red + 256 * green + 65536 * blue, as the game's colour values are written.
using Colour = uint32_t;

constexpr int SurfaceWidth = 300;
constexpr int SurfaceHeight = 200;

constexpr Colour White = 0xFFFFFF;
constexpr Colour Black = 0x000000;

// Channels are rounded halves to even; above 255 counts as 255, below 0 as 0.
Colour RGB(double red, double green, double blue);
inline uint8_t RedOf(Colour c) { return static_cast<uint8_t>(c & 0xFF); }
inline uint8_t GreenOf(Colour c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline uint8_t BlueOf(Colour c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

enum class FillStyle : uint8_t { Solid, Transparent };
enum class RasterOp : uint8_t { SrcCopy, SrcAnd, SrcPaint };

// One rasterised glyph: coverage 0..255, placed relative to the pen position on the
// text's top line (OffsetY counts down from the top of the text cell).
struct Glyph {
    int Advance = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int Width = 0;
    int Height = 0;
    const uint8_t* Coverage = nullptr;  // Width * Height bytes, row by row
};

// Supplies glyphs for printing; sizes are points at 96 dpi. Implementations cache,
// so the returned glyph stays valid for the life of the source.
struct GlyphSource {
    virtual ~GlyphSource() = default;
    virtual const Glyph& GetGlyph(char32_t codepoint, int sizePoints, bool bold) = 0;
    // Told before the glyphs of each printed text, which starts at pixel x: a source may
    // narrow that text's glyphs so that it fits the room its place leaves.
    virtual void BeginText(std::string_view utf8, int sizePoints, bool bold, int x) {
        (void)utf8, (void)sizePoints, (void)bold, (void)x;
    }
};

struct Surface {
    std::array<Colour, SurfaceWidth * SurfaceHeight> Pixels{};
    Colour BackColor = White;
    Colour ForeColor = Black;
    Colour FillColor = Black;
    FillStyle Fill = FillStyle::Transparent;
    double FontSize = 9;
    bool FontBold = false;
    double CurrentX = 0;
    double CurrentY = 0;
    GlyphSource* Glyphs = nullptr;  // no source: printing draws nothing
};

inline Colour PixelAt(const Surface& s, int x, int y) { return s.Pixels[y * SurfaceWidth + x]; }

// Coordinates and radii may be fractional: each is rounded to the nearest pixel,
// halves to even. Everything is clipped at the surface's edges.
void ClearSurface(Surface& s);
void DrawLine(Surface& s, double x1, double y1, double x2, double y2, Colour colour);
void DrawBox(Surface& s, double x1, double y1, double x2, double y2, Colour outline);
void DrawFilledBox(Surface& s, double x1, double y1, double x2, double y2, Colour colour);
void DrawCircle(Surface& s, double x, double y, double radius, Colour outline, double aspect = 1.0);
// DrawCircle(s, x, y, radii[k], outlines[k]) for k = 0 .. count - 1 in turn, the centre placed once.
void DrawConcentricCircles(Surface& s, double x, double y, const double* radii, const Colour* outlines, int count);
// Glyphs only, in ForeColor at (CurrentX, CurrentY) with FontSize and FontBold.
void PrintText(Surface& s, std::string_view utf8);
// Whole-picture copy of src onto dst at (0, 0).
void CopySurface(Surface& dst, const Surface& src, RasterOp op);

// Pieces of the above for composers that know which rows matter, clipped to the picture;
// nothing when first > last.
// CopySurface on rows first..last only.
void CopySurfaceRows(Surface& dst, const Surface& src, RasterOp op, int first, int last);
// Rows first..last ANDed with one colour, as an AND copy from a picture cleared to it.
void AndRowsWithColour(Surface& dst, Colour colour, int first, int last);
// Rows first..last ORed with one colour, as an OR copy from a picture cleared to it.
void OrRowsWithColour(Surface& dst, Colour colour, int first, int last);
// PrintText drawing only on rows first..last; the pen moves on as far all the same.
void PrintTextInRows(Surface& s, std::string_view utf8, int first, int last);
// In one pass, an OR copy from a picture cleared to colour with the solid black disc
// DrawCircle would paint with these arguments, then an AND copy of src: dst |= colour on
// every pixel that disc leaves alone, then dst &= src everywhere.
void OrAroundDiscThenAnd(Surface& dst, Colour colour, const Surface& src, double x, double y, double radius,
                         double aspect);
// The same with no disc: dst := (dst | colour) & src.
void OrThenAnd(Surface& dst, Colour colour, const Surface& src);
// The tiles of a grid: the pixels whose column and whose row are both marked.
struct TileGrid {
    std::array<bool, SurfaceWidth> Columns{};
    std::array<bool, SurfaceHeight> Rows{};
};
// In one pass, ClearSurface(mask), the grid's tiles filled black on it, then an OR copy of
// mask onto dst: dst |= mask.BackColor off the tiles.
void ClearTilesThenOr(Surface& dst, Surface& mask, const TileGrid& grid);
// In one pass, an OR copy from a picture cleared to colour with the grid's tiles black, then
// the grid's tiles filled with tileColour on src, then an AND copy of src: dst |= colour off
// the tiles, src := tileColour on them, then dst &= src everywhere. dst and src are two pictures.
void OrAroundTilesThenFillAndAnd(Surface& dst, Colour colour, Surface& src, const TileGrid& grid, Colour tileColour);
// The rows PrintText would draw on for this text at top y and that size (rounded as it
// rounds them), with the surface's font and glyphs; false when it draws nothing.
bool TextRows(const Surface& s, std::string_view utf8, double y, double size, int& first, int& last);
