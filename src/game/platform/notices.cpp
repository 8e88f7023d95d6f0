#include "game/platform/notices.h"

NoticeText NoticeOf(Caption caption, std::initializer_list<std::string_view> parts) {
    return NoticeText{FillCaption(caption, Language::English, parts), FillCaption(caption, Language::Japanese, parts)};
}

void PostNotice(NoticeBoard& board, NoticeText text) {
    // The one in view stays; the oldest of those waiting gives way.
    while (board.Waiting.size() >= MostNoticesWaiting) board.Waiting.erase(board.Waiting.begin() + 1);
    board.Waiting.push_back(NoticeBoard::Entry{std::move(text), 0, false});
}

const NoticeText* CurrentNotice(NoticeBoard& board, uint32_t now, uint32_t lasts) {
    while (!board.Waiting.empty()) {
        NoticeBoard::Entry& front = board.Waiting.front();
        if (!front.Showing) {
            front.Showing = true;
            front.ShownSince = now;
        }
        // Unsigned difference: a wrap of the clock does not disturb it.
        if (now - front.ShownSince < lasts) return &front.Text;
        board.Waiting.pop_front();
    }
    return nullptr;
}

uint32_t NoticeAge(const NoticeBoard& board, uint32_t now) {
    if (board.Waiting.empty() || !board.Waiting.front().Showing) return 0;
    return now - board.Waiting.front().ShownSince;
}
