// The page as the game's host: its clock, keys, pads and canvas, reached through the
// module's imports from the page's script (host.js).
#pragma once

#include <cstdint>
#include <vector>

#include "game/platform/platform.h"

// Menu bits as the page reads them with each picture.
namespace WebMenuBit {
constexpr uint32_t GotitleEnabled = 1;
constexpr uint32_t ShadowChecked = 2;
constexpr uint32_t CircleChecked = 4;
constexpr uint32_t WallChecked = 8;
}  // namespace WebMenuBit

// One input event as the page hands it over: four bytes, [kind, a, b, unused]; kind is an
// InputEvent::Kind, a the key, the menu item or the pad, b the pad's button.
constexpr size_t WebEventBytes = 4;
// Whether a record from the page is an event the game takes; fills `out` when it is.
bool DecodeWebEvent(const uint8_t* record, InputEvent& out);
uint32_t WebMenuBits(const MenuState& menu);
// Gives the browser its turn for about `ms` milliseconds (the module's stack unwound meanwhile).
void GiveBrowserTurn(uint32_t ms);
// The page's clock in milliseconds, a count that may wrap.
uint32_t ReadPageClock();
constexpr size_t WebCueBytes = 8;

struct WebPlatform : Platform {
    // A virtual clock, as the desktop's --headless: the game runs as fast as it can, the
    // page's own input is not read, and the browser gets its turn now and then.
    bool VirtualClock = false;
    uint32_t Now = 0;
    uint32_t LastYield = 0;
    std::vector<uint32_t> Rgba;  // PicMain as the canvas takes it
    std::vector<uint8_t> Records;
    std::vector<uint8_t> Cues;   // the sounds of one wait, as the page takes them

    uint32_t ReadClock() override;
    void Idle(uint32_t ms) override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void Present(const Surface& picMain, const MenuState& menu) override;
    void PlaySounds(const std::vector<SoundCue>& cues) override;
    void ShowNotice(const NoticeText& text) override;

private:
    void ShowPicture(const Surface& picMain, const MenuState& menu);
    bool PictureDue = false;
    const Surface* Latest = nullptr;
    MenuState LatestMenu;
};
