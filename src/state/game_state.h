// Everything the running game remembers. One GameState is owned by the program and
// passed by reference; tests and replays may hold several.
#pragma once

#include <cstdint>

#include "state/player_record.h"
#include "state/effect_records.h"
#include "state/high_score_table.h"
#include "state/stage_segment.h"

// OvertimeOf when no draw is waiting for its overtime.
constexpr uint8_t NoOvertime = 255;

struct GameState {
    PlayerRecord Players[2];
    ImpactCircle ImpactCircles[30];
    StageSegment Segments[MaxSegments];  // entries 0 .. SegmentCount - 1 are the stage
    WallImpact WallImpacts[2];
    uint8_t QuitRequested = 0;
    uint8_t StartCountdown = 0;
    uint8_t SegmentCount = 0;
    uint8_t SideWalls = 0;
    uint8_t StageLayout = 0;
    uint8_t PlayMode = 0;     // 0 "Man vs Com", 1 "Man vs Man"
    int16_t FramesLeft = 0;
    uint8_t StageNumber = 0;
    uint8_t GameMode = 0;     // 0 5 Stages, 1 5 Stocks, 2 Single Game, 3..5 level cursor, 10 overtime
    uint8_t StockSetting = 0;
    int16_t TimeLimit = 0;
    int32_t TotalScore = 0;
    uint8_t DrawSettings = 0; // the drawing switches: ShowAfterimage, ShowImpactCircles, ShowWallImpact
    HighScoreTable HighScores;
    uint32_t LastTick = 0;

    // Kept here rather than in hidden statics, so that a game replays exactly.
    uint64_t RandomState = 0;
    uint8_t ComDrivesBoth = 0;     // the demo: the computer plays fighter 0 as well
    uint8_t OvertimeOf = NoOvertime;  // mode a draw interrupted, given back after the overtime
    uint8_t OvertimeLayout = 0;    // Single Game settings the overtime borrows
    uint8_t OvertimePattern = 0;
    uint8_t OnlineSession = 0;     // played over the network: both fighters human, no score file
};

// Bits of DrawSettings.
constexpr uint8_t ShowAfterimage = 1;
constexpr uint8_t ShowImpactCircles = 2;
constexpr uint8_t ShowWallImpact = 4;
constexpr uint8_t AllDrawSettings = ShowAfterimage | ShowImpactCircles | ShowWallImpact;

// The opening shows "Ready..." while StartCountdown is above this; the clock runs below it.
constexpr uint8_t ReadyPhaseAbove = 100;

// Game modes.
constexpr uint8_t ModeFiveStages = 0;
constexpr uint8_t ModeFiveStocks = 1;
constexpr uint8_t ModeSingleGame = 2;
constexpr uint8_t ModeFirstLevel = 3;  // the title's level cursor: 3 "強い", 4 "並", 5 "弱い"
constexpr uint8_t ModeOvertime = 10;

// Who plays fighter 1.
constexpr uint8_t PlayManVsCom = 0;
constexpr uint8_t PlayManVsMan = 1;

// Start-up defaults of the fields and of both fighters' computer settings.
void SetDefaultGameState(GameState& g);

// LastTick is the host's clock reading, the one field that is no part of the game's course:
// each side of a session and every re-run of a frame reads its own. These two are where that
// is known; restores, re-runs and dumps shared between sides go through them.
void CopyGameCourse(const GameState& from, GameState& to);  // everything but the clock
void ClearHostClock(GameState& g);

// True when fighter p is driven by the computer this match.
inline bool IsComDriven(const GameState& g, int p) {
    return (p == 1 && g.PlayMode == PlayManVsCom) || (p == 0 && g.ComDrivesBoth != 0);
}
