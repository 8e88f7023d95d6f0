// The contract between the game and whatever runs it: a window with SDL, or a
// headless run on a virtual clock. The game knows nothing else of its host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform/notices.h"
#include "game/platform/surface.h"

// Virtual-key codes the game polls.
namespace Vk {
constexpr uint8_t Enter = 13;
constexpr uint8_t Shift = 16;
constexpr uint8_t Escape = 27;
constexpr uint8_t Space = 32;
constexpr uint8_t Left = 37;
constexpr uint8_t Up = 38;
constexpr uint8_t Right = 39;
constexpr uint8_t Down = 40;
constexpr uint8_t C = 67;
constexpr uint8_t X = 88;
constexpr uint8_t Z = 90;
constexpr uint8_t Period = 190;
constexpr uint8_t Slash = 191;
constexpr uint8_t Oem102 = 226;
}  // namespace Vk

// Pause is not on the menus: the window asks for it when it loses the focus or is minimised.
enum class MenuItem : uint8_t { Gotitle, End, Shadow, Circle, Wall, Pause };

// What the menu bar shows; the host draws it from this.
struct MenuState {
    bool GotitleEnabled = false;
    // The drawing switches as the game's DrawSettings has them, for the menu to show.
    bool ShadowChecked = true;
    bool CircleChecked = true;
    bool WallChecked = true;
};

// Buttons of a game pad, as the game reads them.
enum class PadButton : uint8_t {
    Left, Right, Up, Down,           // the d-pad
    StickLeft, StickRight,           // the left stick pushed sideways
    South, East, Back, Start, LeftShoulder, RightShoulder,
    Count
};
constexpr int PadCount = 2;

struct InputEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, Menu, Close, Shot, State, PadConnect, PadDisconnect, PadDown, PadUp };
    Kind Type = Kind::KeyDown;
    uint8_t Key = 0;               // KeyDown, KeyUp: virtual-key code
    MenuItem Item = MenuItem::End; // Menu
    std::string Path;              // Shot, State
    uint8_t Pad = 0;               // Pad*: 0 the first pad (player 1), 1 the second
    PadButton Button = PadButton::South;  // PadDown, PadUp
};

// A key counts as pressed when it is down now or went down since its previous query.
// Pad buttons count through the key they stand for, which depends on whether a match's
// fighters are being steered or a menu is being read.
struct Keyboard {
    std::array<bool, 256> Down{};
    std::array<bool, 256> WentDown{};
    bool PadConnected[PadCount] = {};
    std::array<bool, static_cast<size_t>(PadButton::Count)> PadDown[PadCount]{};
    std::array<bool, static_cast<size_t>(PadButton::Count)> PadWentDown[PadCount]{};
    bool MatchControls = false;
    bool PauseRequested = false;  // the window went out of sight during a match
};
void SetKeyDown(Keyboard& k, uint8_t vk);
void SetKeyUp(Keyboard& k, uint8_t vk);
// Answers non-zero when pressed; clears the went-down latch of that key.
int16_t QueryKeyState(Keyboard& k, uint8_t vk);
// True only when the key (or a pad button standing for it) went down since the last take.
bool TakeKeyPress(Keyboard& k, uint8_t vk);
void ConnectPad(Keyboard& k, uint8_t pad);
// Releases every button of the pad, so an unplugged pad leaves no key held.
void DisconnectPad(Keyboard& k, uint8_t pad);
void SetPadButton(Keyboard& k, uint8_t pad, PadButton b, bool down);

// Something the game was heard doing since the last wait; the host may sound it.
struct SoundCue {
    enum class Kind : uint8_t { Collision, Dash, Jump, Wall, Fall, Entry, Ready, Go, Tick, TimeUp, RoundEnd, Cursor, Confirm };
    Kind Type = Kind::Confirm;
    float Loudness = 1;  // 0 to 1: a harder hit is louder
};

struct Platform {
    virtual ~Platform() = default;
    // Milliseconds, a 32-bit count that may wrap.
    virtual uint32_t ReadClock() = 0;
    // Gives the host up to `ms` milliseconds to itself (a real host sleeps, a virtual
    // clock moves on); it may return early when events arrive.
    virtual void Idle(uint32_t ms) = 0;
    // Moves the window's pending events (keys, menu clicks, the close request) to `out`.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Shows PicMain and the menu bar as they stand.
    virtual void Present(const Surface& picMain, const MenuState& menu) = 0;
    // Sounds what the game did; a host without sound ignores it. It never changes the game.
    virtual void PlaySounds(const std::vector<SoundCue>& cues) { (void)cues; }
    // False for a host that shows nobody the pictures and whose only events are a script's:
    // the game then composes a picture only where a shot or a later picture needs it.
    virtual bool ShowsPictures() const { return true; }
    // Shows a message meant for the player for a few seconds, beside the picture (TellPlayer
    // has already put it on the terminal); a host that shows nothing ignores it.
    virtual void ShowNotice(const NoticeText& text) { (void)text; }
};

// A message meant for the player: "korrivanround: TEXT" on standard error, then to the host
// to show (if there is one).
void TellPlayer(Platform* host, const NoticeText& text);
void TellPlayer(Platform* host, std::string_view english);
