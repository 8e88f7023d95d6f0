#include "game/platform/surface.h"

#include <cmath>

Colour RGB(double red, double green, double blue) {
    auto channel = [](double v) -> Colour {
        double r = std::nearbyint(v);
        if (r > 255) r = 255;
        if (r < 0) r = 0;
        return static_cast<Colour>(r);
    };
    return channel(red) | (channel(green) << 8) | (channel(blue) << 16);
}

void ClearSurface(Surface& s) {
    s.Pixels.fill(s.BackColor);
    s.CurrentX = 0;
    s.CurrentY = 0;
}

void DrawLine(Surface&, double, double, double, double, Colour) {}
void DrawBox(Surface&, double, double, double, double, Colour) {}
void DrawFilledBox(Surface&, double, double, double, double, Colour) {}
void DrawCircle(Surface&, double, double, double, Colour, double) {}
void PrintText(Surface&, std::string_view) {}

void CopySurface(Surface& dst, const Surface& src, RasterOp op) {
    for (size_t i = 0; i < dst.Pixels.size(); ++i) {
        switch (op) {
            case RasterOp::SrcCopy: dst.Pixels[i] = src.Pixels[i]; break;
            case RasterOp::SrcAnd: dst.Pixels[i] &= src.Pixels[i]; break;
            case RasterOp::SrcPaint: dst.Pixels[i] |= src.Pixels[i]; break;
        }
    }
}
