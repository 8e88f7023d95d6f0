// Messages meant for the player. Each is a line on the terminal, and every host that
// shows pictures also shows it for a few seconds beside the picture (the window over its
// menu bar's row, the page in its own place), never over the picture itself. TellPlayer
// (platform.h) tells one.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "game/platform/captions.h"

// The terminal's line is always the English text; a host shows the player's language.
struct NoticeText {
    std::string English;
    std::string Japanese;  // empty: shown in English in either language
    const std::string& In(Language language) const {
        return language == Language::Japanese && !Japanese.empty() ? Japanese : English;
    }
};

// How long a notice stays in view at the least; a longer text stays longer, as it scrolls.
constexpr uint32_t NoticeMilliseconds = 6000;
// The most notices waiting their turn: a flood of messages keeps the latest.
constexpr size_t MostNoticesWaiting = 8;

// The same text in both languages, from a caption with its slots filled.
NoticeText NoticeOf(Caption caption, std::initializer_list<std::string_view> parts);

// The notices a host shows, one at a time in the order told, by the host's own clock.
struct NoticeBoard {
    struct Entry {
        NoticeText Text;
        uint32_t ShownSince = 0;
        bool Showing = false;
    };
    std::deque<Entry> Waiting;  // the front one is shown
};
void PostNotice(NoticeBoard& board, NoticeText text);
// The notice in view at `now` (milliseconds of any steady clock), or nullptr when none; a
// notice whose time is over gives way to the next. `lasts` stretches the front one.
const NoticeText* CurrentNotice(NoticeBoard& board, uint32_t now, uint32_t lasts = NoticeMilliseconds);
// Milliseconds the front notice has been in view (0 when none).
uint32_t NoticeAge(const NoticeBoard& board, uint32_t now);
