// Which keys stand for the game's virtual-key codes: letters by the label the keyboard
// layout prints on them, every other key by its position.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <vector>

// A keyboard layout as SDL reports it: the keycode (the unshifted label) of every key.
using LayoutLabels = std::array<SDL_Keycode, SDL_NUM_SCANCODES>;
// The game's virtual-key code of every key; 0 for a key the game does not read.
using KeyMap = std::array<uint8_t, SDL_NUM_SCANCODES>;

// Keys a player bound to game keys, as keycodes (what SDL names "Y", "Left", "Keypad 4");
// a game key with none keeps its default keys.
struct KeyBindings {
    std::array<std::vector<SDL_Keycode>, 256> Keys;
};

// The layout SDL has now (it changes with SDL_KEYMAPCHANGED).
LayoutLabels CurrentLayoutLabels();

// Z, C and X are the keys labelled so; where a layout labels no key so, the key in that
// letter's place. Full stop, slash and the key right of the slash (226: the JIS key right
// of the slash, the ISO key left of Z, or on US keyboards apostrophe) go by position, as
// do Space, both Shifts, both Enters, the arrows and Esc. A game key with bindings has
// only the keys bound to it.
KeyMap BuildKeyMap(const LayoutLabels& layout, const KeyBindings& bindings = {});
