// The game's sounds, synthesised as they play through SDL's audio: short tones, sweeps and
// noise bursts, no sample files.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/platform/platform.h"

// One sound being played: a tone sweeping from one pitch to another, or noise, fading out.
struct Voice {
    enum class Wave : uint8_t { Square, Triangle, Sine, Noise };
    Wave Shape = Wave::Square;
    double From = 440;  // Hz at the start, and at the end of its length
    double To = 440;
    double Volume = 0;
    int Length = 0;     // samples in all
    int Done = 0;       // samples played
    double Phase = 0;   // in cycles
    uint32_t Noise = 1; // the noise generator's state
};

// The voice a cue starts at the given sample rate.
Voice VoiceOf(const SoundCue& cue, int sampleRate);
// Mixes the voices into `out` (mono floats), advancing them; finished voices stop adding.
void MixVoices(Voice* voices, size_t count, float* out, int samples, int sampleRate);

class SoundPlayer {
public:
    SoundPlayer() = default;
    ~SoundPlayer() { Stop(); }
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Opens the default audio device; false and a message when there is none (the game is
    // then silent).
    bool Start(std::string& message);
    void Stop();
    void Play(const std::vector<SoundCue>& cues);
    bool Running() const { return Device != 0; }

private:
    static void Fill(void* self, Uint8* stream, int bytes);

    static constexpr size_t MostVoices = 12;
    SDL_AudioDeviceID Device = 0;
    bool AudioStarted = false;
    int Rate = 48000;
    std::array<Voice, MostVoices> Voices{};
};
