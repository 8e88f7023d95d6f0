#include "screens/text.h"

#include "game/form.h"

namespace {

void PrintOn(Surface& s, std::string_view text, double x, double y, Colour colour, double size) {
    s.CurrentX = x;
    s.CurrentY = y;
    s.ForeColor = colour;
    s.FontSize = size;
    PrintText(s, text);
}

}  // namespace

void PrintOnBack(Form1& w, std::string_view text, double x, double y, Colour colour, uint8_t size) {
    PrintOn(w.PicBack, text, x, y, colour, size);
}

void PrintOnMain(Form1& w, std::string_view text, double x, double y, Colour colour, uint8_t size) {
    PrintOn(w.PicMain, text, x, y, colour, size);
}

void PrintOnLogo(Form1& w, std::string_view text, double x, double y, Colour colour, int16_t size) {
    PrintOn(w.PicLogo, text, x, y, colour, size);
}
