/*
 * Prints text on one of three surfaces: each entry point picks its surface, and a shared helper
 * sets position, colour and size there before printing.
 */
#include "screens/text.h"

#include "state/pictures.h"

namespace {

// FontBold is not touched, so the caller's setting on that surface applies.
void PrintOn(Surface& s, std::string_view text, double x, double y, Colour colour, double size) {
    s.CurrentX = x;
    s.CurrentY = y;
    s.ForeColor = colour;
    s.FontSize = size;
    PrintText(s, text);
}

}  // namespace

void PrintOnBack(Pictures& pics, std::string_view text, double x, double y, Colour colour, uint8_t size) {
    PrintOn(pics.PicBack, text, x, y, colour, size);
}

void PrintOnMain(Pictures& pics, std::string_view text, double x, double y, Colour colour, uint8_t size) {
    PrintOn(pics.PicMain, text, x, y, colour, size);
}

void PrintOnLogo(Pictures& pics, std::string_view text, double x, double y, Colour colour, int16_t size) {
    PrintOn(pics.PicLogo, text, x, y, colour, size);
}
