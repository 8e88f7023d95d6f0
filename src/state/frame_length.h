// The game's tempo: every screen, match and transition waits this long a frame, and an online
// session keeps time with the other side in frames of it.
#pragma once

#include <cstdint>

constexpr int16_t FrameMilliseconds = 17;
