// The replay theatre in the page: the picture with its strip on the canvas, the page's keys
// and pointer as the theatre's input (host.js turns them into records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/theatre_controls.h"

// One input as the page hands it over: [kind, speed, x (int16, little-endian), y (int16), 0, 0];
// kind is a TheatreInput::Kind, x and y the pointer in picture pixels.
constexpr size_t WebTheatreInputBytes = 8;
// Whether a record from the page is an input the theatre takes; fills `out` when it is.
bool DecodeWebTheatreInput(const uint8_t* record, TheatreInput& out);

struct WebTheatreScreen : TheatreScreen {
    std::vector<uint32_t> Rgba;  // the picture and the strip as the canvas takes them
    std::vector<uint8_t> Records;

    void ShowTheatre(const Surface& picture, const Surface& strip, const MenuState& menu) override;
    void PollTheatre(std::vector<TheatreInput>& out) override;
    uint32_t ReadTheatreClock() override;
    void IdleTheatre(uint32_t ms) override;
};
