/*
 * Turns SDL controller events into the game's pad events. An instance id is looked up to its slot,
 * the slot's entries in PadSlots are compared and updated, and an InputEvent is appended to the
 * caller's list when something changes for the game. Buttons and the left stick both end in
 * SetHeld, which keeps Held equal to what the game was told, while Stick follows the stick itself.
 */
#include "hosts/desktop/pads.h"

#include <algorithm>

namespace {

size_t Index(PadButton b) { return static_cast<size_t>(b); }

void Push(std::vector<InputEvent>& out, InputEvent::Kind kind, int slot, PadButton button = PadButton::South) {
    InputEvent e;
    e.Type = kind;
    e.Pad = static_cast<uint8_t>(slot);
    e.Button = button;
    out.push_back(e);
}

void TakeSlot(PadSlots& s, int slot, int32_t id, std::vector<InputEvent>& out) {
    s.Owner[slot] = id;
    s.Held[slot].fill(false);
    s.Stick[slot] = StickSides{};
    Push(out, InputEvent::Kind::PadConnect, slot);
}

void SetHeld(PadSlots& s, int slot, PadButton b, bool down, bool accepting, std::vector<InputEvent>& out) {
    bool& held = s.Held[slot][Index(b)];
    // A press dropped while not accepting leaves held false, so its later release matches held and
    // is dropped too: the game gets no PadUp without a PadDown.
    if (down == held || (down && !accepting)) return;
    held = down;
    Push(out, down ? InputEvent::Kind::PadDown : InputEvent::Kind::PadUp, slot, b);
}

}  // namespace

PadButton PadButtonOf(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        default: return PadButton::Count;
    }
}

StickSides NextStickSides(StickSides was, int16_t x) {
    const int v = x;  // -32768 has no positive counterpart in 16 bits
    StickSides now;
    // Each side has its own threshold for going in and for coming back. From rest, 16000 does not
    // press and 16001 does; then 12000 keeps the side pushed and 8000 lets it go.
    now.Left = was.Left ? v < -StickRelease : v < -StickPress;
    now.Right = was.Right ? v > StickRelease : v > StickPress;
    return now;
}

int SlotOfPad(const PadSlots& s, int32_t id) {
    if (id == NoPad) return -1;
    for (int slot = 0; slot < PadCount; ++slot)
        if (s.Owner[slot] == id) return slot;
    return -1;
}

void ConnectPadDevice(PadSlots& s, int32_t id, std::vector<InputEvent>& out) {
    if (id == NoPad || SlotOfPad(s, id) >= 0) return;
    if (std::find(s.Waiting.begin(), s.Waiting.end(), id) != s.Waiting.end()) return;
    for (int slot = 0; slot < PadCount; ++slot)
        if (s.Owner[slot] == NoPad) return TakeSlot(s, slot, id, out);
    s.Waiting.push_back(id);
}

void DisconnectPadDevice(PadSlots& s, int32_t id, std::vector<InputEvent>& out) {
    // A controller that leaves while still waiting is only taken off the list; the game never
    // heard of it.
    s.Waiting.erase(std::remove(s.Waiting.begin(), s.Waiting.end(), id), s.Waiting.end());
    const int slot = SlotOfPad(s, id);
    if (slot < 0) return;
    s.Owner[slot] = NoPad;
    s.Held[slot].fill(false);
    s.Stick[slot] = StickSides{};
    // Must come before TakeSlot below, so that the game sees the old controller leave the slot
    // before the next one connects to it.
    Push(out, InputEvent::Kind::PadDisconnect, slot);
    if (!s.Waiting.empty()) {
        const int32_t next = s.Waiting.front();
        s.Waiting.erase(s.Waiting.begin());
        TakeSlot(s, slot, next, out);
    }
}

void PressPadButton(PadSlots& s, int32_t id, SDL_GameControllerButton button, bool down, bool accepting,
                    std::vector<InputEvent>& out) {
    const int slot = SlotOfPad(s, id);
    const PadButton b = PadButtonOf(button);
    // Count is one past the last index of a Held row, so it must not reach SetHeld.
    if (slot < 0 || b == PadButton::Count) return;
    SetHeld(s, slot, b, down, accepting, out);
}

void MovePadAxis(PadSlots& s, int32_t id, SDL_GameControllerAxis axis, int16_t value, bool accepting,
                 std::vector<InputEvent>& out) {
    const int slot = SlotOfPad(s, id);
    if (slot < 0 || axis != SDL_CONTROLLER_AXIS_LEFTX) return;
    const StickSides was = s.Stick[slot];
    const StickSides now = NextStickSides(was, value);
    // Stored even when the press below is dropped, so a stick pushed while the menus have the
    // input does not press by itself once they close.
    s.Stick[slot] = now;
    // Only a change of side presses or releases: a stick held through a release stays quiet.
    // Thrown across in one step, the side it left comes up first.
    if (was.Left && !now.Left) SetHeld(s, slot, PadButton::StickLeft, false, accepting, out);
    if (was.Right && !now.Right) SetHeld(s, slot, PadButton::StickRight, false, accepting, out);
    if (now.Left && !was.Left) SetHeld(s, slot, PadButton::StickLeft, true, accepting, out);
    if (now.Right && !was.Right) SetHeld(s, slot, PadButton::StickRight, true, accepting, out);
}

// Stick is left as it is: clearing it would turn the next small movement of a stick still pushed
// into a new press.
void ReleasePadButtons(PadSlots& s, std::vector<InputEvent>& out) {
    for (int slot = 0; slot < PadCount; ++slot) {
        if (s.Owner[slot] == NoPad) continue;
        for (size_t b = 0; b < s.Held[slot].size(); ++b)
            if (s.Held[slot][b]) SetHeld(s, slot, static_cast<PadButton>(b), false, true, out);
    }
}
