#include "hosts/web/web_platform.h"

#include <cstring>

#define KORRIVAN_IMPORT(name) __attribute__((import_module("korrivan"), import_name(name)))

extern "C" {
// Milliseconds of the page's clock (performance.now), as a count that may wrap.
KORRIVAN_IMPORT("clock_ms") uint32_t korrivan_clock_ms();
// Gives the browser its turn for about `ms` milliseconds: the module's stack is unwound
// into `room` and rewound from it afterwards (asyncify), so this returns as any other call
// does. (The room is passed, not exported: a command module's exports would run its
// constructors and destructors again on every call.)
KORRIVAN_IMPORT("idle") void korrivan_idle(uint32_t ms, uint8_t* room, uint32_t roomBytes);
// Copies up to `capacity` pending event records into `records`; answers how many.
KORRIVAN_IMPORT("poll_events") uint32_t korrivan_poll_events(uint8_t* records, uint32_t capacity);
// Shows 300 by 200 RGBA pixels and the menu bar's state.
KORRIVAN_IMPORT("present") void korrivan_present(const uint32_t* rgba, uint32_t menuBits);
// Sounds `count` cues of WebCueBytes each: [kind, 0, 0, 0, loudness as a little-endian float].
KORRIVAN_IMPORT("play_sounds") void korrivan_play_sounds(const uint8_t* cues, uint32_t count);
// Shows a message for the player in the page, in English and in Japanese (empty: English).
KORRIVAN_IMPORT("show_notice") void korrivan_show_notice(const char* english, uint32_t englishBytes,
                                                          const char* japanese, uint32_t japaneseBytes);
}

namespace {

constexpr uint32_t EventsPerPoll = 64;
constexpr uint32_t UnwindBytes = 256 * 1024;
// Room for the module's stack while the browser has its turn (asyncify's data).
alignas(16) uint8_t UnwindRoom[UnwindBytes];

// Under the virtual clock the page still answers and shows the game this often.
constexpr uint32_t VirtualYieldMs = 50;

}  // namespace

void GiveBrowserTurn(uint32_t ms) { korrivan_idle(ms, UnwindRoom, UnwindBytes); }

uint32_t ReadPageClock() { return korrivan_clock_ms(); }

bool DecodeWebEvent(const uint8_t* record, InputEvent& out) {
    using Kind = InputEvent::Kind;
    const uint8_t kind = record[0], a = record[1], b = record[2];
    out = InputEvent{};
    switch (static_cast<Kind>(kind)) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (a == 0) return false;
            out.Key = a;
            break;
        case Kind::Menu:
            if (a > static_cast<uint8_t>(MenuItem::Pause)) return false;
            out.Item = static_cast<MenuItem>(a);
            break;
        case Kind::Close: break;
        case Kind::PadDown:
        case Kind::PadUp:
            if (b >= static_cast<uint8_t>(PadButton::Count)) return false;
            out.Button = static_cast<PadButton>(b);
            [[fallthrough]];
        case Kind::PadConnect:
        case Kind::PadDisconnect:
            if (a >= PadCount) return false;
            out.Pad = a;
            break;
        default: return false;  // pictures and dumps are a script's, never the page's
    }
    out.Type = static_cast<Kind>(kind);
    return true;
}

uint32_t WebMenuBits(const MenuState& menu) {
    return (menu.GotitleEnabled ? WebMenuBit::GotitleEnabled : 0) | (menu.ShadowChecked ? WebMenuBit::ShadowChecked : 0) |
           (menu.CircleChecked ? WebMenuBit::CircleChecked : 0) | (menu.WallChecked ? WebMenuBit::WallChecked : 0);
}

uint32_t WebPlatform::ReadClock() { return VirtualClock ? Now : korrivan_clock_ms(); }

void WebPlatform::Idle(uint32_t ms) {
    if (!VirtualClock) {
        GiveBrowserTurn(ms);
        return;
    }
    Now += ms;
    const uint32_t real = korrivan_clock_ms();
    if (real - LastYield < VirtualYieldMs) return;
    if (PictureDue && Latest) ShowPicture(*Latest, LatestMenu);
    GiveBrowserTurn(0);
    LastYield = korrivan_clock_ms();
}

void WebPlatform::PollEvents(std::vector<InputEvent>& out) {
    if (VirtualClock) return;
    Records.resize(EventsPerPoll * WebEventBytes);
    for (;;) {
        const uint32_t n = korrivan_poll_events(Records.data(), EventsPerPoll);
        for (uint32_t i = 0; i < n && i < EventsPerPoll; ++i) {
            InputEvent e;
            if (DecodeWebEvent(&Records[i * WebEventBytes], e)) out.push_back(e);
        }
        if (n < EventsPerPoll) return;
    }
}

void WebPlatform::Present(const Surface& picMain, const MenuState& menu) {
    if (VirtualClock) {
        // Shown only when the browser gets its turn: nobody sees the frames in between.
        Latest = &picMain;
        LatestMenu = menu;
        PictureDue = true;
        return;
    }
    ShowPicture(picMain, menu);
}

void WebPlatform::PlaySounds(const std::vector<SoundCue>& cues) {
    if (VirtualClock || cues.empty()) return;
    Cues.assign(cues.size() * WebCueBytes, 0);
    for (size_t i = 0; i < cues.size(); ++i) {
        Cues[i * WebCueBytes] = static_cast<uint8_t>(cues[i].Type);
        std::memcpy(&Cues[i * WebCueBytes + 4], &cues[i].Loudness, sizeof(float));
    }
    korrivan_play_sounds(Cues.data(), static_cast<uint32_t>(cues.size()));
}

void WebPlatform::ShowNotice(const NoticeText& text) {
    korrivan_show_notice(text.English.data(), static_cast<uint32_t>(text.English.size()), text.Japanese.data(),
                         static_cast<uint32_t>(text.Japanese.size()));
}

void WebPlatform::ShowPicture(const Surface& picMain, const MenuState& menu) {
    Rgba.resize(picMain.Pixels.size());
    // Colours are red in the low byte, as the canvas's RGBA bytes are on a little-endian memory.
    for (size_t i = 0; i < Rgba.size(); ++i) Rgba[i] = (picMain.Pixels[i] & 0xFFFFFF) | 0xFF000000u;
    korrivan_present(Rgba.data(), WebMenuBits(menu));
    PictureDue = false;
}
