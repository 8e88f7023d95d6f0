/*
 * Synthesises short sounds for the game's cues and plays them through an SDL audio device. Play
 * turns each cue into a Voice with VoiceOf and puts it in a slot of Voices; SDL's audio thread
 * calls Fill, which has MixVoices add up the slots and advance them. Both threads use Voices, so
 * Play changes it under the device lock. Play does nothing until Start has succeeded.
 */
#include "hosts/desktop/sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int WantedRate = 48000;
constexpr int BufferSamples = 512;  // about 11 ms: sounds follow the picture closely
// Louder than this the mix of several voices would clip.
constexpr double MasterVolume = 0.22;

// The pitch runs evenly from From to To over Seconds: the Entry row, 400 to 1200 Hz in 0.25 s, is
// at 800 Hz halfway. Volume is further scaled by the cue's loudness and MasterVolume.
struct CueSound {
    SoundCue::Kind Kind;
    Voice::Wave Shape;
    double From, To;  // Hz
    double Volume;
    double Seconds;
};

// One row per cue: what the game's events sound like.
constexpr CueSound CueSounds[] = {
    {SoundCue::Kind::Collision, Voice::Wave::Noise, 900, 120, 1.0, 0.16},
    {SoundCue::Kind::Dash, Voice::Wave::Noise, 2500, 600, 0.45, 0.12},
    {SoundCue::Kind::Jump, Voice::Wave::Square, 300, 700, 0.35, 0.10},
    {SoundCue::Kind::Wall, Voice::Wave::Triangle, 180, 90, 0.9, 0.14},
    {SoundCue::Kind::Fall, Voice::Wave::Square, 700, 90, 0.5, 0.45},
    {SoundCue::Kind::Entry, Voice::Wave::Triangle, 400, 1200, 0.5, 0.25},
    {SoundCue::Kind::Ready, Voice::Wave::Square, 523, 523, 0.35, 0.30},
    {SoundCue::Kind::Go, Voice::Wave::Square, 1046, 1046, 0.45, 0.35},
    {SoundCue::Kind::Tick, Voice::Wave::Sine, 1500, 1500, 0.4, 0.05},
    {SoundCue::Kind::TimeUp, Voice::Wave::Square, 440, 220, 0.5, 0.60},
    {SoundCue::Kind::RoundEnd, Voice::Wave::Triangle, 660, 990, 0.55, 0.50},
    {SoundCue::Kind::Cursor, Voice::Wave::Square, 1200, 1200, 0.2, 0.03},
    {SoundCue::Kind::Confirm, Voice::Wave::Square, 800, 1600, 0.3, 0.08},
};

// ALSA tells stderr about every card it cannot find; the game says "no sound" once instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

double Sample(Voice& v) {
    // Only the fraction of the phase counts: the triangle climbs from -1 at 0 to 1 at 0.5, then
    // falls back.
    const double p = v.Phase - std::floor(v.Phase);
    switch (v.Shape) {
        case Voice::Wave::Square: return p < 0.5 ? 1.0 : -1.0;
        case Voice::Wave::Triangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
        case Voice::Wave::Sine: return std::sin(2 * std::numbers::pi * p);
        case Voice::Wave::Noise: break;
    }
    // Noise held for one "cycle" of the pitch: the pitch sweep colours it.
    return static_cast<double>(v.Noise >> 16) / 32768.0 - 1.0;
}

}  // namespace

Voice VoiceOf(const SoundCue& cue, int sampleRate) {
    // A cue with no row keeps Length 0, which counts as finished: it is silent and its slot stays
    // free.
    Voice v;
    for (const CueSound& s : CueSounds) {
        if (s.Kind != cue.Type) continue;
        v.Shape = s.Shape;
        v.From = s.From;
        v.To = s.To;
        v.Volume = s.Volume * std::clamp(static_cast<double>(cue.Loudness), 0.0, 1.0);
        v.Length = static_cast<int>(s.Seconds * sampleRate);
    }
    return v;
}

void MixVoices(Voice* voices, size_t count, float* out, int samples, int sampleRate) {
    std::fill(out, out + samples, 0.0f);
    for (size_t k = 0; k < count; ++k) {
        Voice& v = voices[k];
        // Done below Length also means that Length is never zero in the division.
        for (int i = 0; i < samples && v.Done < v.Length; ++i, ++v.Done) {
            const double t = static_cast<double>(v.Done) / v.Length;
            const double pitch = v.From + (v.To - v.From) * t;
            const double before = v.Phase;
            // The phase is summed step by step, so a changing pitch makes no jump in the wave. At
            // 1200 Hz and 48000 samples a second a step is 0.025 cycles.
            v.Phase += pitch / sampleRate;
            if (v.Shape == Voice::Wave::Noise && std::floor(v.Phase) != std::floor(before))
                v.Noise = v.Noise * 1664525u + 1013904223u;
            // A quick attack, then a fall to silence: no clicks at either end.
            const double envelope = std::min(1.0, v.Done / (0.004 * sampleRate)) * (1 - t) * (1 - t);
            // At 48000 samples a second the attack takes 192 samples; halfway through the voice
            // the fall is down to a quarter.
            out[i] += static_cast<float>(Sample(v) * v.Volume * envelope * MasterVolume);
        }
    }
}

bool SoundPlayer::Start(std::string& message) {
    snd_lib_error_set_handler(&QuietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        message = std::string("no sound (") + SDL_GetError() + ")";
        return false;
    }
    // Set before the device is opened, so that Stop shuts the subsystem down if opening fails.
    AudioStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = WantedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = BufferSamples;
    want.callback = &SoundPlayer::Fill;
    want.userdata = this;
    // Only the rate may differ from what was asked: Fill relies on mono floats.
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (Device == 0) {
        message = std::string("no sound: no audio device (") + SDL_GetError() + ")";
        Stop();
        return false;
    }
    // The device opens paused, so Rate is in place before Fill first runs.
    Rate = have.freq;
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

void SoundPlayer::Stop() {
    // Closing comes first: once it returns, Fill no longer runs on this object.
    if (Device) SDL_CloseAudioDevice(Device);
    Device = 0;
    if (AudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioStarted = false;
}

void SoundPlayer::Play(const std::vector<SoundCue>& cues) {
    if (!Device || cues.empty()) return;
    SDL_LockAudioDevice(Device);
    for (const SoundCue& c : cues) {
        // A free voice, else the one nearest its end.
        Voice* slot = &Voices[0];
        for (Voice& v : Voices) {
            if (v.Done >= v.Length) {
                slot = &v;
                break;
            }
            // With every slot busy, the voice with the fewest samples left is cut off.
            if (v.Length - v.Done < slot->Length - slot->Done) slot = &v;
        }
        *slot = VoiceOf(c, Rate);
    }
    SDL_UnlockAudioDevice(Device);
}

// SDL holds the device lock during the callback, so none is taken here. A buffer of 2048 bytes is
// 512 samples.
void SoundPlayer::Fill(void* self, Uint8* stream, int bytes) {
    auto* player = static_cast<SoundPlayer*>(self);
    MixVoices(player->Voices.data(), player->Voices.size(), reinterpret_cast<float*>(stream),
              bytes / static_cast<int>(sizeof(float)), player->Rate);
}
