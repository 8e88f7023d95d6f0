#include "game/platform/platform.h"

void SetKeyDown(Keyboard& k, uint8_t vk) {
    if (!k.Down[vk]) k.WentDown[vk] = true;
    k.Down[vk] = true;
}

void SetKeyUp(Keyboard& k, uint8_t vk) { k.Down[vk] = false; }

int16_t QueryKeyState(Keyboard& k, uint8_t vk) {
    int16_t state = 0;
    if (k.Down[vk]) state |= static_cast<int16_t>(0x8000);
    if (k.WentDown[vk]) state |= 1;
    k.WentDown[vk] = false;
    return state;
}

void ReleaseAllKeys(Keyboard& k) {
    k.Down.fill(false);
}
