// The synctest: every match frame is also run again from the state of a few frames back, and
// both runs must end in the same bytes. It finds, without a network, whatever would make two
// copies of an online match part: anything the step depends on beyond its state and keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "game/match.h"

struct Form1;

constexpr uint8_t MaxSynctestDepth = 8;

struct SynctestFrame {
    MatchSnapshot Before;  // the state the frame's step started from
    FighterKeys Keys;
};

struct Synctest {
    uint8_t Depth = 1;  // frames run again, 1 to MaxSynctestDepth
    std::deque<SynctestFrame> Frames;
    uint64_t Checked = 0;
    bool Failed = false;
    std::string Message;
};

// A new match: nothing before it is run again.
void ClearSynctest(Synctest& t);
// Keeps the state a match frame's step starts from, and its keys.
void KeepSynctestFrame(Synctest& t, const GameState& g, const MatchLocals& m, const Keyboard& keys, FighterKeys k);
// After the step: runs the kept frames again from the oldest and compares with `g` and `m`.
// False on a difference, with Message naming the wait and the fields that differ, in the
// dump's order, and the two states written as synctest-first-WAIT.json (as stepped) and
// synctest-again-WAIT.json (as run again) into the --out folder.
bool CheckSynctestFrame(Synctest& t, const GameState& g, const MatchLocals& m, Form1& w);
