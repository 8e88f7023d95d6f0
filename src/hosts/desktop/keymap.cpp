#include "hosts/desktop/keymap.h"

#include "game/platform/platform.h"

namespace {

struct PlacedKey {
    SDL_Scancode Position;
    uint8_t Vk;
};

// The game's keys by position; the letters only where the layout labels no key with them.
constexpr PlacedKey PlacedKeys[] = {
    {SDL_SCANCODE_PERIOD, Vk::Period},
    {SDL_SCANCODE_SLASH, Vk::Slash},
    // The JIS "ro" key (backslash and underscore) is USB International1; International3
    // is the yen key by the backspace, which has a virtual-key code of its own.
    {SDL_SCANCODE_INTERNATIONAL1, Vk::Oem102},
    {SDL_SCANCODE_NONUSBACKSLASH, Vk::Oem102},
    {SDL_SCANCODE_APOSTROPHE, Vk::Oem102},
    {SDL_SCANCODE_SPACE, Vk::Space},
    {SDL_SCANCODE_LSHIFT, Vk::Shift},
    {SDL_SCANCODE_RSHIFT, Vk::Shift},
    {SDL_SCANCODE_RETURN, Vk::Enter},
    {SDL_SCANCODE_KP_ENTER, Vk::Enter},
    {SDL_SCANCODE_LEFT, Vk::Left},
    {SDL_SCANCODE_UP, Vk::Up},
    {SDL_SCANCODE_RIGHT, Vk::Right},
    {SDL_SCANCODE_DOWN, Vk::Down},
    {SDL_SCANCODE_ESCAPE, Vk::Escape},
};

struct LetterKey {
    SDL_Keycode Label;
    SDL_Scancode Place;  // where it is on a US keyboard
    uint8_t Vk;
};

constexpr LetterKey LetterKeys[] = {
    {SDLK_z, SDL_SCANCODE_Z, Vk::Z},
    {SDLK_c, SDL_SCANCODE_C, Vk::C},
    {SDLK_x, SDL_SCANCODE_X, Vk::X},
};

}  // namespace

LayoutLabels CurrentLayoutLabels() {
    LayoutLabels labels{};
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) labels[sc] = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
    return labels;
}

KeyMap BuildKeyMap(const LayoutLabels& layout, const KeyBindings& bindings) {
    KeyMap map{};
    for (const PlacedKey& k : PlacedKeys) map[k.Position] = k.Vk;
    for (const LetterKey& letter : LetterKeys) {
        bool labelled = false;
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
            if (layout[sc] != letter.Label) continue;
            map[sc] = letter.Vk;
            labelled = true;
        }
        if (!labelled) map[letter.Place] = letter.Vk;
    }
    for (int vk = 1; vk < 256; ++vk) {
        const std::vector<SDL_Keycode>& keys = bindings.Keys[vk];
        if (keys.empty()) continue;
        for (uint8_t& m : map)
            if (m == vk) m = 0;
        for (SDL_Keycode key : keys)
            for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
                if (layout[sc] == key && key != SDLK_UNKNOWN) map[sc] = static_cast<uint8_t>(vk);
    }
    return map;
}
