#include "hosts/web/web_theatre.h"

#include <cstring>

#include "hosts/web/web_platform.h"

#define KORRIVAN_IMPORT(name) __attribute__((import_module("korrivan"), import_name(name)))

extern "C" {
// Shows 300 by `rows` RGBA pixels (the picture, then the strip) and the menu bar's state.
KORRIVAN_IMPORT("theatre_show") void korrivan_theatre_show(const uint32_t* rgba, uint32_t rows, uint32_t menuBits);
// Copies up to `capacity` pending input records into `records`; answers how many.
KORRIVAN_IMPORT("theatre_poll") uint32_t korrivan_theatre_poll(uint8_t* records, uint32_t capacity);
}

namespace {
constexpr uint32_t InputsPerPoll = 32;
}  // namespace

bool DecodeWebTheatreInput(const uint8_t* record, TheatreInput& out) {
    using K = TheatreInput::Kind;
    if (record[0] > static_cast<uint8_t>(K::Leave) || record[1] >= TheatreSpeeds) return false;
    out = TheatreInput{};
    out.Type = static_cast<K>(record[0]);
    out.Speed = record[1];
    int16_t x = 0, y = 0;
    std::memcpy(&x, record + 2, sizeof x);
    std::memcpy(&y, record + 4, sizeof y);
    out.X = x;
    out.Y = y;
    return true;
}

void WebTheatreScreen::ShowTheatre(const Surface& picture, const Surface& strip, const MenuState& menu) {
    const size_t own = picture.Pixels.size(), under = static_cast<size_t>(SurfaceWidth) * TheatreStripRows;
    Rgba.resize(own + under);
    // Colours are red in the low byte, as the canvas's RGBA bytes are on a little-endian memory.
    for (size_t i = 0; i < own; ++i) Rgba[i] = (picture.Pixels[i] & 0xFFFFFF) | 0xFF000000u;
    for (size_t i = 0; i < under; ++i) Rgba[own + i] = (strip.Pixels[i] & 0xFFFFFF) | 0xFF000000u;
    korrivan_theatre_show(Rgba.data(), SurfaceHeight + TheatreStripRows, WebMenuBits(menu));
}

void WebTheatreScreen::PollTheatre(std::vector<TheatreInput>& out) {
    Records.resize(InputsPerPoll * WebTheatreInputBytes);
    for (;;) {
        const uint32_t n = korrivan_theatre_poll(Records.data(), InputsPerPoll);
        for (uint32_t i = 0; i < n && i < InputsPerPoll; ++i) {
            TheatreInput in;
            if (DecodeWebTheatreInput(&Records[i * WebTheatreInputBytes], in)) out.push_back(in);
        }
        if (n < InputsPerPoll) return;
    }
}

uint32_t WebTheatreScreen::ReadTheatreClock() { return ReadPageClock(); }

void WebTheatreScreen::IdleTheatre(uint32_t ms) { GiveBrowserTurn(ms); }
