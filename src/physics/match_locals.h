// Values one match keeps outside GameState: the fighter pass writes them, the computer and the
// next frame's pass read them. A snapshot of a match copies them with the state.
#pragma once

#include <cstdint>

struct MatchLocals {
    uint8_t DashStarted = 0;
    uint8_t JumpRequest[2] = {0, 0};  // written by the stage pass, read by the computer next frame
    uint8_t WallStruck = 0;
    float Drift = 0;                  // the look-ahead's predicted horizontal travel
};
