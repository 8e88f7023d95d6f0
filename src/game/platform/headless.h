// A host with no window: a virtual millisecond clock that moves only when the game waits.
#pragma once

#include "game/platform/platform.h"

struct HeadlessPlatform : Platform {
    uint32_t Now = 0;
    uint32_t Presents = 0;
    bool ShowEveryPicture = false;  // compose every picture all the same, as a window would

    uint32_t ReadClock() override { return Now; }
    void Idle(uint32_t ms) override { Now += ms; }
    void PollEvents(std::vector<InputEvent>&) override {}
    void Present(const Surface&, const MenuState&) override { ++Presents; }
    bool ShowsPictures() const override { return ShowEveryPicture; }
};
