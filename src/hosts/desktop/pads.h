// Game pads as the game sees them: two slots, each a pad's buttons and its left stick
// pushed sideways, told to the game as presses and releases.
#pragma once

#include <SDL_gamecontroller.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/platform/platform.h"

// The game's button for a controller button; PadButton::Count for one it does not read.
PadButton PadButtonOf(SDL_GameControllerButton button);

// The stick counts as pushed once well past the middle and until it is most of the way
// back, so a stick resting near one threshold does not chatter.
constexpr int16_t StickPress = 16000;
constexpr int16_t StickRelease = 8000;

struct StickSides {
    bool Left = false;
    bool Right = false;
};
StickSides NextStickSides(StickSides was, int16_t x);

// Controllers are told apart by SDL's instance ids, which are never reused.
constexpr int32_t NoPad = -1;

struct PadSlots {
    std::array<int32_t, PadCount> Owner{NoPad, NoPad};  // the controller in each slot
    std::vector<int32_t> Waiting;                       // came while both slots were taken, oldest first
    std::array<std::array<bool, static_cast<size_t>(PadButton::Count)>, PadCount> Held{};  // as the game was told
    std::array<StickSides, PadCount> Stick{};  // where each stick is, told or not
};

// The slot of a controller, or -1 when it has none.
int SlotOfPad(const PadSlots& s, int32_t id);

// A controller appeared: it takes the lowest free slot (PadConnect), or waits for one.
void ConnectPadDevice(PadSlots& s, int32_t id, std::vector<InputEvent>& out);
// A controller went away: its slot is freed (PadDisconnect, which releases its buttons)
// and the longest-waiting controller, if any, takes it.
void DisconnectPadDevice(PadSlots& s, int32_t id, std::vector<InputEvent>& out);

// `accepting` is false while the menus have the input: presses are dropped then, but
// releases of what the game holds always reach it.
void PressPadButton(PadSlots& s, int32_t id, SDL_GameControllerButton button, bool down, bool accepting,
                    std::vector<InputEvent>& out);
void MovePadAxis(PadSlots& s, int32_t id, SDL_GameControllerAxis axis, int16_t value, bool accepting,
                 std::vector<InputEvent>& out);

// Releases every button the game holds (focus lost, a menu dropped down). A stick that
// stays pushed counts again only once it has come back and been pushed anew.
void ReleasePadButtons(PadSlots& s, std::vector<InputEvent>& out);
