/*
 * Logs a notice's English to stderr, then shows it if host is non-null.
 */
#include <cstdio>

#include "game/platform/platform.h"

void TellPlayer(Platform* host, const NoticeText& text) {
    std::fprintf(stderr, "korrivanround: %s\n", text.English.c_str());
    // Pushes the line out before ShowNotice runs.
    std::fflush(stderr);
    if (host) host->ShowNotice(text);
}

void TellPlayer(Platform* host, std::string_view english) { TellPlayer(host, NoticeText{std::string(english), {}}); }
