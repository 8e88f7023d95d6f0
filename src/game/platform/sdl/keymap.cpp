#include "game/platform/sdl/keymap.h"

#include "game/platform/platform.h"

uint8_t VirtualKeyOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_Z: return Vk::Z;
        case SDL_SCANCODE_C: return Vk::C;
        case SDL_SCANCODE_X: return Vk::X;
        case SDL_SCANCODE_PERIOD: return Vk::Period;
        case SDL_SCANCODE_SLASH: return Vk::Slash;
        // The JIS "ro" key (backslash and underscore) is USB International1; International3
        // is the yen key by the backspace, which has a virtual-key code of its own.
        case SDL_SCANCODE_INTERNATIONAL1:
        case SDL_SCANCODE_NONUSBACKSLASH:
        case SDL_SCANCODE_APOSTROPHE: return Vk::Oem102;
        case SDL_SCANCODE_SPACE: return Vk::Space;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return Vk::Shift;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return Vk::Enter;
        case SDL_SCANCODE_LEFT: return Vk::Left;
        case SDL_SCANCODE_UP: return Vk::Up;
        case SDL_SCANCODE_RIGHT: return Vk::Right;
        case SDL_SCANCODE_DOWN: return Vk::Down;
        case SDL_SCANCODE_ESCAPE: return Vk::Escape;
        default: return 0;
    }
}
