// The list of kept replays (リプレイ… in the Game menu): when each game started, how it was
// played, the players, its length and its result; Watch opens the chosen one in the theatre.
#pragma once

#include <string>
#include <vector>

#include "game/kept_replays.h"
#include "hosts/desktop/panels.h"

struct ReplaysPanel : HostPanel {
    std::string Folder;
    std::vector<KeptReplayEntry> Entries;  // read afresh each time the panel opens
    int Chosen = -1;
    bool Started = false;  // Watch: the game gives way to the theatre
    std::string Asked;     // the replay's path
    void Open();
    void Draw() override;
};
