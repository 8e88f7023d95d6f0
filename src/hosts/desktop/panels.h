// Windows of the host's own over the picture: the help and the Keys dialog. While one is
// shown it has the keyboard, and offline it holds the game as an open menu does.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "game/platform/captions.h"
#include "hosts/net/online_options.h"
#include "hosts/desktop/keymap.h"

// Drawn by the menu bar after the bar itself, while Shown.
struct HostPanel {
    virtual ~HostPanel() = default;
    bool Shown = false;
    Language Lang = Language::English;
    virtual void Draw() = 0;
};

// F1: the keys of both players, the menus and the pads; any key or click closes it.
struct HelpPanel : HostPanel {
    const KeyMap* Keys = nullptr;  // the keys as the layout and the bindings have them now
    void Draw() override;
};

// Lists every game key with the keys that play it; "Change" takes the next key pressed. A key
// another game key plays swaps the two, and the dialog says so.
struct KeysDialog : HostPanel {
    KeyBindings* Bindings = nullptr;
    const KeyMap* Keys = nullptr;
    int Capturing = -1;     // the game key waiting for a key, or -1
    bool Changed = false;   // the bindings changed: the window rebuilds its key map and saves
    std::string Message;    // what the last change did beyond the key itself
    // A key pressed while the dialog is shown; true when the dialog took it.
    bool TakeKey(SDL_Keycode key);
    void Draw() override;
};

// Hosts on a port or joins an address; while a session starts, shows how far it got and
// can cancel it.
struct OnlineDialog : HostPanel {
    enum class Way : int { Host, JoinAddress, JoinCode };
    Way Chosen = Way::Host;
    int Port = 7777;
    char Address[256] = "";
    int InputDelay = 2;
    char Lobby[256] = "";         // HOST:PORT; kept in the settings file once a session starts with it
    bool LobbyChanged = false;    // the window saves Lobby in the settings
    bool ByCode = true;           // a host through the lobby gets a connect code
    char PublicName[100] = "";    // a host listed among the lobby's public games under it
    char Code[32] = "";
    std::vector<ListedGame> Games;  // the lobby's public games, as last asked
    std::string GamesMessage;
    std::string Message;            // a bad entry, or how the last attempt ended
    Way MessageFor = Way::Host;     // the way the message belongs to: the others show none
    // The values last started with: a rejected entry gives way to them when the mode changes
    // or the dialog opens again.
    int GoodPort = 7777;
    std::string GoodAddress;
    bool FieldFocusDue = false;     // the entry takes the keyboard back at the next frame
    // Shows the mode and the values `status` was asked for, for the next attempt.
    void Remember(const OnlineStatus& status);
    // Opens the dialog afresh: the last good values, no rejected entry.
    void Reopen();
    OnlineStatus* Status = nullptr;  // while a session starts from here
    bool Started = false;           // Start with good entries: the game gives way
    OnlineOptions Asked;
    void Draw() override;
};

// The names of the keys that play `vk` under `keys` ("Z", "Left Shift / Right Shift").
std::string KeyNamesOf(const KeyMap& keys, uint8_t vk, Language language = Language::English);
