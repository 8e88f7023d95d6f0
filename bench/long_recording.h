// A long recorded game for the theatre's figures and tests: the menus taken with Space every
// 97 waits, player 1's keys pressed and let go at random, as somebody playing on for a while
// would. It goes from the title through 5 Stages games and Single Game matches and back.
#pragma once

#include <cstdint>
#include <string>

inline std::string MakeLongRecording(uint32_t waits, uint64_t seed) {
    std::string text = "seed " + std::to_string(seed) + "\n";
    uint64_t r = seed * 6364136223846793005ull + 1442695040888963407ull;
    bool held[3] = {};
    const char* keys[3] = {"z", "c", "x"};
    for (uint32_t w = 40; w + 10 < waits; ++w) {
        if (w % 97 == 0) text += std::to_string(w) + " down space\n";
        if (w % 97 == 2) text += std::to_string(w) + " up space\n";
        r = r * 6364136223846793005ull + 1442695040888963407ull;
        if ((r >> 33) % 100 >= 8) continue;
        const int k = static_cast<int>((r >> 20) % 3);
        text += std::to_string(w) + (held[k] ? " up " : " down ") + keys[k] + "\n";
        held[k] = !held[k];
    }
    return text + std::to_string(waits) + " close\n";
}
