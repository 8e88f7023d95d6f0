// The room the layout leaves each text the game prints: the layout was drawn for a narrow
// UI face, so a wider face's text is narrowed to its room where it would overflow.
#pragma once

#include <string_view>
#include <vector>

struct TextRoom {
    const char* Text;    // as printed; '#' stands for a whole number (with its sign)
    int Size;            // points
    bool Bold;
    int Width;           // pixels from the text's x, or 0: up to Right
    int Right;           // with Width 0: the first pixel column the text must leave free
    const char* Widest;  // its widest form, as the game can print it
    int X;               // where that form starts (of the copy furthest right)
};

// Every text the game prints, in its widest form (the longest number it can show).
const std::vector<TextRoom>& TextRooms();
// True when `text` is what `pattern` describes ('#' matching an optional sign and digits).
bool MatchesRoomPattern(std::string_view pattern, std::string_view text);
// The pixels a text printed at x may cover: its entry's room, else up to the picture's edge.
int RoomOfText(std::string_view text, int size, bool bold, int x);
