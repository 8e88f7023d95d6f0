/*
 * Merges keyboard keys and pad buttons into one question: does this virtual key count as pressed?
 * The setters record what is held and latch each fresh press in the shared Keyboard; the two query
 * calls read and clear those latches. Pad state is kept by button and turned into a key only when
 * queried, through the table MatchControls selects at that moment, so a press not yet taken
 * follows a change of table.
 */
#include "game/platform/platform.h"

namespace {

struct PadBinding {
    uint8_t Pad;  // 0, 1, or AnyPad
    PadButton Button;
    uint8_t Vk;
};
constexpr uint8_t AnyPad = 255;

// While a match's fighters are steered: each pad is its player's three keys.
constexpr PadBinding MatchBindings[] = {
    {0, PadButton::Left, Vk::Z},          {0, PadButton::StickLeft, Vk::Z},
    {0, PadButton::Right, Vk::C},         {0, PadButton::StickRight, Vk::C},
    {0, PadButton::South, Vk::X},         {1, PadButton::Left, Vk::Period},
    {1, PadButton::StickLeft, Vk::Period}, {1, PadButton::Right, Vk::Oem102},
    {1, PadButton::StickRight, Vk::Oem102}, {1, PadButton::South, Vk::Slash},
    {AnyPad, PadButton::Start, Vk::Escape},
};

// On the menus: either pad moves the cursor and confirms; the shoulders step values as Z and C.
constexpr PadBinding MenuBindings[] = {
    {AnyPad, PadButton::Left, Vk::Left},     {AnyPad, PadButton::StickLeft, Vk::Left},
    {AnyPad, PadButton::Right, Vk::Right},   {AnyPad, PadButton::StickRight, Vk::Right},
    {AnyPad, PadButton::Up, Vk::Up},         {AnyPad, PadButton::Down, Vk::Down},
    {AnyPad, PadButton::South, Vk::Space},   {AnyPad, PadButton::East, Vk::Shift},
    {AnyPad, PadButton::Back, Vk::Enter},    {AnyPad, PadButton::LeftShoulder, Vk::Z},
    {AnyPad, PadButton::RightShoulder, Vk::C}, {AnyPad, PadButton::Start, Vk::Escape},
};

// Several buttons can stand for one key, so visit may run more than once: on the menus with both
// pads connected, Vk::Left reaches the d-pad and the stick of each, four visits.
template <typename F>
void ForEachPadButtonOf(Keyboard& k, uint8_t vk, F&& visit) {
    auto walk = [&](const auto& bindings) {
        for (const PadBinding& b : bindings) {
            if (b.Vk != vk) continue;
            for (uint8_t pad = 0; pad < PadCount; ++pad)
                if ((b.Pad == AnyPad || b.Pad == pad) && k.PadConnected[pad]) visit(pad, b.Button);
        }
    };
    if (k.MatchControls) walk(MatchBindings);
    else walk(MenuBindings);
}

size_t Index(PadButton b) { return static_cast<size_t>(b); }

}  // namespace

void SetKeyDown(Keyboard& k, uint8_t vk) {
    // Only a change from up to down sets the latch, so repeated down events of a held key count as
    // one press.
    if (!k.Down[vk]) k.WentDown[vk] = true;
    k.Down[vk] = true;
}

void SetKeyUp(Keyboard& k, uint8_t vk) { k.Down[vk] = false; }

int16_t QueryKeyState(Keyboard& k, uint8_t vk) {
    bool down = k.Down[vk];
    bool wentDown = k.WentDown[vk];
    k.WentDown[vk] = false;
    ForEachPadButtonOf(k, vk, [&](uint8_t pad, PadButton b) {
        down = down || k.PadDown[pad][Index(b)];
        wentDown = wentDown || k.PadWentDown[pad][Index(b)];
        // Each matching latch is cleared even when an earlier one already answered, or the second
        // button would report an old press at the next query.
        k.PadWentDown[pad][Index(b)] = false;
    });
    int16_t state = 0;
    // The cast makes the value negative: a key held since before gives 0x8000, a fresh press still
    // held 0x8001, a tap already released 1.
    if (down) state |= static_cast<int16_t>(0x8000);
    if (wentDown) state |= 1;
    return state;
}

bool TakeKeyPress(Keyboard& k, uint8_t vk) {
    bool wentDown = k.WentDown[vk];
    k.WentDown[vk] = false;
    ForEachPadButtonOf(k, vk, [&](uint8_t pad, PadButton b) {
        wentDown = wentDown || k.PadWentDown[pad][Index(b)];
        k.PadWentDown[pad][Index(b)] = false;
    });
    return wentDown;
}

void ConnectPad(Keyboard& k, uint8_t pad) {
    if (pad < PadCount) k.PadConnected[pad] = true;
}

void DisconnectPad(Keyboard& k, uint8_t pad) {
    if (pad >= PadCount) return;
    k.PadConnected[pad] = false;
    k.PadDown[pad].fill(false);
    k.PadWentDown[pad].fill(false);
}

void SetPadButton(Keyboard& k, uint8_t pad, PadButton b, bool down) {
    if (pad >= PadCount || b >= PadButton::Count) return;
    if (down && !k.PadDown[pad][Index(b)]) k.PadWentDown[pad][Index(b)] = true;
    k.PadDown[pad][Index(b)] = down;
}
