// The screens of the game. A screen runs until it names the next; the host keeps the one
// running, which the pause, the sound and the state files read.
#pragma once

#include <cstdint>

// StartUp, Paused, RoundEnd and EndOfGame only ever run; no screen names them next.
enum class Screen : uint8_t { Title, SingleGameSetup, Match, BackToTitle, Quit, StartUp, Paused, RoundEnd, EndOfGame };

// The name a state file gives the running screen.
inline const char* ScreenName(Screen s) {
    switch (s) {
        case Screen::Title: return "Title";
        case Screen::SingleGameSetup: return "SingleGameSetup";
        case Screen::Match: return "Match";
        case Screen::BackToTitle: return "BackToTitle";
        case Screen::Quit: return "Quit";
        case Screen::StartUp: return "StartUp";
        case Screen::Paused: return "Paused";
        case Screen::RoundEnd: return "RoundEnd";
        case Screen::EndOfGame: return "EndOfGame";
    }
    return "";
}
