// The high-score table: the three best results of each scored category.
#pragma once

#include <cstdint>

// Categories 0 to 2: "5 Stages" against computer strength 0, 1, 2, ranked by points;
// category 3: "5 Stocks", ranked by stage, then points. Rank 0 is first place.
struct HighScoreTable {
    int32_t HighScorePoints[4][3] = {};
    int16_t HighScoreStages[4][3] = {};
    bool operator==(const HighScoreTable&) const = default;
};
