#include "game/platform/text_fit.h"

#include "game/platform/surface.h"

namespace {

constexpr int Picture = SurfaceWidth;

}  // namespace

const std::vector<TextRoom>& TextRooms() {
    static const std::vector<TextRoom> rooms = {
        // The title: shadows share their text's width; "Round" stays inside the picture.
        {"Korrivan", 36, true, Picture - 35, 0, "Korrivan", 35},
        {"Round", 36, true, Picture - 144, 0, "Round", 144},
        {"Game Mode:", 12, true, 0, Picture, "Game Mode:", 30},
        {"Com Level:", 12, true, 0, Picture, "Com Level:", 30},
        // Menu items end within the cursor's underline.
        {"5 Stages", 16, true, 0, 230, "5 Stages", 100},
        {"5 Stocks", 16, true, 0, 230, "5 Stocks", 100},
        {"Single Game", 16, true, 0, 230, "Single Game", 100},
        {"強い", 16, true, 0, 230, "強い", 100},
        {"並", 16, true, 0, 230, "並", 100},
        {"弱い", 16, true, 0, 230, "弱い", 100},
        {">", 16, true, 0, Picture, ">", 80},
        {"←  Records  →", 10, true, 0, Picture, "←  Records  →", 180},
        // Records: rank, points ending before the stage column, stage.
        {"Score Record", 12, true, 0, Picture, "Score Record", 30},
        {"5 Stages \"強い\":", 12, true, 0, Picture, "5 Stages \"強い\":", 50},
        {"5 Stages \"並\":", 12, true, 0, Picture, "5 Stages \"並\":", 50},
        {"5 Stages \"弱い\":", 12, true, 0, Picture, "5 Stages \"弱い\":", 50},
        {"5 Stocks:", 12, true, 0, Picture, "5 Stocks:", 50},
        {"1st", 12, true, 0, 95, "1st", 50},
        {"2nd", 12, true, 0, 95, "2nd", 50},
        {"3rd", 12, true, 0, 95, "3rd", 50},
        {"# pts.", 12, true, 0, 205, "999999 pts.", 96},
        {"All Clear", 12, true, 0, Picture, "All Clear", 210},
        {"Stage #", 12, true, 0, Picture, "Stage 99", 210},
        // The setup screen (names that scroll through their box keep the box's width): stepping keys clear of each other and of the preview box.
        {"<<", 20, true, 0, 39, "<<", 10},
        {"Z", 20, true, 0, 74, "Z", 40},
        {"C", 20, true, 0, 259, "C", 240},
        {">>", 20, true, 0, Picture, ">>", 260},
        {"TIME ", 12, true, 0, 154, "TIME ", 85},
        {": #", 12, true, 0, Picture, ": 300", 155},
        {"<<Z", 10, true, 0, 194, "<<Z", 145},
        {"C>>", 10, true, 0, Picture, "C>>", 195},
        {"STOCK", 12, true, 0, 154, "STOCK", 85},
        {"<<←", 10, true, 0, 189, "<<←", 145},
        {"→>>", 10, true, 0, Picture, "→>>", 190},
        {"Press Space Key to Start", 8, true, 0, 224, "Press Space Key to Start", 80},
        {"積極的", 12, true, 257 - 195, 0, "積極的", 195},
        {"割と普通 ", 12, true, 257 - 190, 0, "割と普通 ", 190},
        {"控え目", 12, true, 257 - 197, 0, "控え目", 197},
        {"強い", 12, true, 103 - 60, 0, "強い", 60},
        {"普通", 12, true, 103 - 60, 0, "普通", 60},
        {"弱い", 12, true, 103 - 60, 0, "弱い", 60},
        {"Com Pattern", 10, true, 0, Picture, "Com Pattern", 170},
        {"Com Strength", 10, true, 0, 169, "Com Strength", 20},
        {"←", 18, true, 0, Picture, "←", 173},
        {"→", 18, true, 0, Picture, "→", 245},
        {"↑", 18, true, 0, Picture, "↑", 25},
        {"↓", 18, true, 0, Picture, "↓", 25},
        {"Man vs Com", 10, true, 0, 84, "Man vs Com", 5},
        {"Man vs Man", 10, true, 0, 84, "Man vs Man", 5},
        {"Enter Key", 8, true, 0, Picture, "Enter Key", 10},
        {"No.#", 10, true, 0, Picture, "No.9", 255},
        // The match: labels that move with the fighters keep one width wherever they are
        // (the stock label and the arrow wrap round with their fighter; the points stop at 230).
        {"TIME #.#", 10, true, 0, 198, "TIME 300.00", 110},
        {"Dash OK!", 10, true, 0, Picture, "Dash OK!", 230},
        {"Rest:#", 10, true, 60, 0, "Rest:20", 268},
        {"# pts.", 10, true, Picture - 230, 0, "+10000 pts.", 230},
        {"↑", 12, true, 20, 0, "↑", 293},
        {"PAUSE", 36, true, 0, Picture, "PAUSE", 97},
        {"Ready...", 72, false, Picture - 15, 0, "Ready...", 15},
        {"GO!", 72, false, Picture - 55, 0, "GO!", 55},
        // Round and game ends.
        {"# pts.", 16, true, 0, 109, "-99999 pts.", 11},
        {"# pts.", 16, true, 0, Picture, "-99999 pts.", 201},
        {"YOU WIN!", 48, false, Picture - 15, 0, "YOU WIN!", 15},
        {"YOU LOSE", 48, false, Picture - 3, 0, "YOU LOSE", 3},
        {"DRAW", 48, false, Picture - 58, 0, "DRAW", 58},
        {"PLAYER 1", 48, false, Picture - 8, 0, "PLAYER 1", 8},
        {"PLAYER 2", 48, false, Picture - 8, 0, "PLAYER 2", 8},
        {"WIN!", 48, false, Picture - 88, 0, "WIN!", 88},
        {"TIME UP", 48, false, Picture - 28, 0, "TIME UP", 28},
        {"最終スコア: # pts.", 18, true, 0, Picture, "最終スコア: 9999999 pts.", 40},
        {"# 位にランクイン！", 18, true, 0, Picture, "3 位にランクイン！", 55},
        {"Press Space Key", 18, true, 0, Picture, "Press Space Key", 50},
        // Banners: the light copy, right of the dark one.
        {"Stage #", 48, false, Picture - 50, 0, "Stage 99", 50},
        {"GAME OVER", 36, false, Picture - 20, 0, "GAME OVER", 20},
        {"延長戦", 36, false, Picture - 80, 0, "延長戦", 80},
        {"Free Stage", 36, false, Picture - 40, 0, "Free Stage", 40},
        {"ALL CLEAR!", 36, false, Picture - 30, 0, "ALL CLEAR!", 30},
    };
    return rooms;
}

bool MatchesRoomPattern(std::string_view pattern, std::string_view text) {
    size_t t = 0;
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '#') {
            if (t >= text.size() || text[t] != pattern[p]) return false;
            ++t;
            continue;
        }
        if (t < text.size() && (text[t] == '+' || text[t] == '-')) ++t;
        const size_t digits = t;
        while (t < text.size() && text[t] >= '0' && text[t] <= '9') ++t;
        if (t == digits) return false;
    }
    return t == text.size();
}

int RoomOfText(std::string_view text, int size, bool bold, int x) {
    // The table's texts measured once, not at every print.
    struct Measured {
        std::string_view Text;
        int Size;
        bool Bold;
        int Width;
        int Right;
    };
    static const std::vector<Measured> measured = [] {
        std::vector<Measured> m;
        for (const TextRoom& r : TextRooms()) m.push_back({r.Text, r.Size, r.Bold, r.Width, r.Right});
        return m;
    }();
    // A text whose room ends at a column applies only where it starts left of it: the
    // same text may stand again further right with a room of its own.
    for (const Measured& r : measured)
        if (r.Size == size && r.Bold == bold && (r.Width > 0 || x < r.Right) && MatchesRoomPattern(r.Text, text))
            return r.Width > 0 ? r.Width : r.Right - x;
    return Picture - x;
}
