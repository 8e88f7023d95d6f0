#include "hosts/desktop/window.h"

#include <SDL.h>
#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <imgui.h>

#include "hosts/desktop/keymap.h"
#include "hosts/desktop/layout.h"
#include "hosts/desktop/menu_bar.h"
#include "hosts/desktop/pads.h"
#include "hosts/desktop/presenter.h"
#include "hosts/desktop/replays_panel.h"
#include "hosts/desktop/settings.h"
#include "hosts/desktop/sound.h"
#include "hosts/desktop/window_manager.h"
#include "online/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* Caption = "KorrivanRound";
// While the game pauses, the menu bar and picture are drawn again at about this pace.
constexpr auto IdleRefresh = std::chrono::microseconds(16667);
// Not worth redrawing when the game's own frame is due sooner than this.
constexpr auto RefreshRoom = 4ms;
// The end of a wait is slept to within this margin, then spun.
constexpr auto SpinMargin = std::chrono::microseconds(40);

// Told when --scale asks for more than the screen holds.
NoticeText ScaleNotice(int asked, int width, int height, int used) {
    return NoticeOf(Caption::NoticeScaleLowered,
                    {std::to_string(asked), std::to_string(width) + "x" + std::to_string(height), std::to_string(used)});
}

class SdlWindow final : public WindowPlatform {
public:
    SdlWindow() : Start(Clock::now()) {}
    ~SdlWindow() override { Close(); }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Open(const WindowOptions& options, std::string& error);

    // The game's clock stands while a menu holds the game: it goes on where it stopped.
    uint32_t ReadClock() override {
        const Clock::duration held = Held + (Holding ? Clock::now() - HoldSince : Clock::duration{});
        LastClock = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start - held).count());
        return LastClock;
    }
    void Idle(uint32_t ms) override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void Present(const Surface& picMain, const MenuState& menu) override;
    void PlaySounds(const std::vector<SoundCue>& cues) override {
        if (Muted || Saved.Volume <= 0) return;
        std::vector<SoundCue> heard = cues;
        for (SoundCue& c : heard) c.Loudness *= VolumeGain(Saved.Volume);
        Sound.Play(heard);
    }
    void ShowNotice(const NoticeText& text) override { Bar.PostNotice(text); }

    bool ReadWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) override;
    int PictureScale() const override { return Screen.Scale(); }
    int MenuBarHeight() const override { return Bar.Height(); }
    bool KeepsReplays() const override { return ReplaysItem.Checked; }
    bool TakeOnlineRequest(OnlineOptions& asked) override;
    void FollowOnlineSession(OnlineStatus* status, bool failed) override;
    void HoldGameWithMenus(bool hold) override {
        MenusHoldGame = hold;
        UpdateHold();
    }
    bool CloseRequested() const override { return CloseSent; }
    bool TakeReplayRequest(std::string& path) override;
    void EndTheatre() override;
    void ShowTheatre(const Surface& picture, const Surface& strip, const MenuState& menu) override;
    void PollTheatre(std::vector<TheatreInput>& out) override;
    uint32_t ReadTheatreClock() override {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count());
    }
    void IdleTheatre(uint32_t ms) override;

private:
    void Close();
    void PumpSdlEvents();
    void HandleSdlEvent(const SDL_Event& e);
    void HandleKey(const SDL_KeyboardEvent& k, bool down);
    void StartPads();
    void OpenPad(int deviceIndex);
    void ClosePad(int32_t id);
    bool GameTakesInput() const { return !Bar.WantsKeyboard(); }
    void ReleaseGameKeys();
    void ToggleFullscreen();
    void EnterFullscreen();
    void LeaveFullscreen();
    void UpdateHold();
    void ShowSessionCaption();
    void KeepSettings();
    void StartSound();
    void ActOnHostItems();
    void ApplySavedSwitches(const MenuState& menu);
    void WaitForEvents(Clock::duration longest);
    bool Draw();
    void Render() {
        if (Draw()) Screen.Show();
    }
    void PushMenu(MenuItem item) {
        InputEvent e;
        e.Type = InputEvent::Kind::Menu;
        e.Item = item;
        Pending.push_back(e);
    }
    void PushKey(InputEvent::Kind kind, uint8_t vk) {
        InputEvent e;
        e.Type = kind;
        e.Key = vk;
        Pending.push_back(e);
    }

    Clock::time_point Start;
    uint32_t LastClock = 0;  // the game's last reading: its waits are counted from it

    bool VideoStarted = false;
    SDL_Window* Window = nullptr;
    MenuBar Bar;
    Presenter Screen;

    bool Managed = true;  // a window manager looks after the window
    bool Fullscreen = false;
    bool FullscreenByManager = false;
    SDL_Rect Windowed{};  // where the window was before fullscreen, to go back exactly
    bool AltAlone = false;  // Alt is down and nothing else was pressed with it

    // Offline, an open menu holds the game as a menu of the original platform did.
    bool MenusHoldGame = true;
    bool Holding = false;
    Clock::time_point HoldSince{};
    Clock::duration Held{};

    std::vector<InputEvent> Pending;
    bool CloseSent = false;
    SoundPlayer Sound;
    bool SoundTold = false;  // the one message about a missing device is out
    bool Muted = false;  // --mute: silent this run until the player picks a volume
    HostMenuItem KeysItem{Caption::KeysItem};
    HostMenuItem HelpItem{Caption::HelpItem, "F1"};
    HostMenuItem OnlineItem{Caption::OnlineItem};
    HostMenuItem ReplaysItem{Caption::KeepReplaysItem, nullptr, true};
    HostMenuItem ReplaysListItem{Caption::ReplaysItem};
    ReplaysPanel ReplaysList;
    bool ReplayAsked = false;  // Watch was clicked: the game is making way
    // The replay theatre: its keys and pointer go to it, its strip shows under the picture.
    bool InTheatre = false;
    std::vector<TheatreInput> TheatreQueue;
    void EnterTheatre();
    void HandleTheatreKey(SDL_Scancode sc);
    void HandleTheatrePointer(TheatreInput::Kind kind, int x, int y);
    void FitWindowToPicture();
    HelpPanel Help;
    KeysDialog KeysPanel;
    OnlineDialog OnlinePanel;
    bool OnlineAsked = false;   // Start was clicked: the game is making way
    bool TypingText = false;    // the dialog has the keyboard's text input on
    std::string CaptionShown = Caption;
    std::string SettingsFile;
    Settings Saved;          // as the file holds them
    std::string Written;     // the file's text as last read or written
    bool SwitchesDue = false;  // the saved drawing switches are still to be asked for
    bool Replaying = false;    // the switches follow a recording: they are not the player's
    bool SaveFailureTold = false;
    KeyBindings Bindings;
    KeyMap Keys{};
    // The game's code each held key went down as: a layout may change while it is held.
    std::array<uint8_t, SDL_NUM_SCANCODES> ScanDown{};
    std::array<uint8_t, 256> VkDownCount{};  // several keys may share a code (both shifts)

    bool PadsStarted = false;
    std::vector<SDL_GameController*> Controllers;  // every one that appeared, slot or not
    PadSlots Pads;

    // KORRIVAN_FRAME_LOG: one line per present and per key press, in microseconds since
    // Start, for scripts/measure-pacing.
    std::FILE* FrameLog = nullptr;
    long long Micros() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
    }
};

bool SdlWindow::Open(const WindowOptions& options, std::string& error) {
    // Without a GPU, the window's pixels should reach the display through X's shared
    // memory, not through a GL context that is itself emulated on the CPU.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SDL would settle for a window nobody sees (its offscreen driver) rather than fail.
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool chosen = requested && *requested;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!chosen && !(x11 && *x11) && !(wayland && *wayland)) {
        error = "no display to open a window on (DISPLAY is not set; --headless runs without one)";
        return false;
    }
    // Only X named: no Wayland attempt, whose library complains on stderr when it finds none.
    const bool onlyX = !chosen && !(wayland && *wayland);
    if (onlyX) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (onlyX) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!started) {
        error = std::string("no display to open a window on (cannot reach ") + (onlyX ? "DISPLAY " + std::string(x11) : "the display") +
                ": " + SDL_GetError() + ")";
        return false;
    }
    VideoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "evdev"))) {
        error = "no display to open a window on (cannot reach the display named by DISPLAY)";
        return false;
    }
    // Sleeps that end within a few microseconds of their time, so frames stay even
    // without spinning the processor (what a 1 ms timer resolution does elsewhere).
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
    StartPads();
    SettingsFile = options.SettingsPath;
    if (!SettingsFile.empty()) {
        std::string message;
        Saved = LoadSettings(SettingsFile, message);
        Written = FormatSettings(Saved);
        if (!message.empty()) TellPlayer(this, message);
        SwitchesDue = !options.Replaying;
        Replaying = options.Replaying;
    }
    Bindings = Saved.Keys;
    Muted = options.Mute;
    std::snprintf(OnlinePanel.Lobby, sizeof OnlinePanel.Lobby, "%s", Saved.Lobby.c_str());
    ReplaysItem.Checked = Saved.Replays;
    Bar.AddHostItem(&ReplaysItem);
    Bar.AddHostItem(&ReplaysListItem);
    ReplaysList.Folder = options.ReplaysFolder;
    Bar.AddPanel(&ReplaysList);
    Bar.AddHostItem(&KeysItem);
    Bar.AddHostItem(&HelpItem);
    Bar.AddHostItem(&OnlineItem);
    Help.Keys = KeysPanel.Keys = &Keys;
    KeysPanel.Bindings = &Bindings;
    Bar.AddPanel(&Help);
    Bar.AddPanel(&KeysPanel);
    Bar.AddPanel(&OnlinePanel);
    Bar.SetChoices(Saved.Volume, Saved.Lang);
    if (!Muted && Saved.Volume > 0) StartSound();
    Keys = BuildKeyMap(CurrentLayoutLabels(), Bindings);

    Bar.Start();
    // Hidden until its size is known: that depends on whether a window manager frames it.
    // Resizable, so that window managers offer their maximise control (which means
    // fullscreen here); any other size is letterboxed at a whole scale.
    Window = SDL_CreateWindow(Caption, 0, 0, SurfaceWidth, Bar.BaseHeight() + SurfaceHeight,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!Window) {
        error = std::string("cannot create the window (") + SDL_GetError() + ")";
        return false;
    }
    Managed = HasWindowManager(Window);
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int decoration = Managed ? DecorationAllowance : 0;
    std::string scaleMessage;
    const int scale = WindowScale(options.Scale > 0 ? options.Scale : Saved.Scale, usable.w, usable.h, Bar.BaseHeight(),
                                  decoration, scaleMessage);
    // The player's choice is kept as asked: a saved scale too large for this screen is
    // fitted without a word, as --scale was told so once.
    if (options.Scale > 0) Saved.Scale = options.Scale;
    if (!scaleMessage.empty() && options.Scale > 0) TellPlayer(this, ScaleNotice(options.Scale, usable.w, usable.h, scale));
    const int width = SurfaceWidth * scale, height = SurfaceHeight * scale + Bar.BaseHeight() * MenuScaleFor(scale);
    Bar.SetUiScale(MenuScaleFor(scale));
    const WindowPlace place = PlaceWindow(usable.x, usable.y, usable.w, usable.h, width, height, decoration);
    SDL_SetWindowMinimumSize(Window, SurfaceWidth, Bar.BaseHeight() + SurfaceHeight);
    SDL_SetWindowSize(Window, width, height);
    SDL_SetWindowPosition(Window, place.X, place.Y);
    SDL_ShowWindow(Window);
    if (!Bar.AttachWindow(Window, error) || !Screen.Start(Window, Bar, error)) return false;
    // The game reads keys, never text: no input method popping up over the picture.
    SDL_StopTextInput();

    if (const char* path = std::getenv("KORRIVAN_FRAME_LOG"); path && *path) {
        FrameLog = std::fopen(path, "w");
        if (!FrameLog) std::fprintf(stderr, "korrivanround: cannot write the frame log '%s'\n", path);
        // The wall clock beside ours, so that outside tools' times can be set against the log.
        const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        if (FrameLog) std::fprintf(FrameLog, "clock %lld %lld\n", Micros(), static_cast<long long>(wall.count()));
    }
    Render();
    if (Saved.Fullscreen) EnterFullscreen();
    KeepSettings();
    return true;
}

void SdlWindow::StartSound() {
    if (Sound.Running()) return;
    std::string message;
    if (Sound.Start(message) || SoundTold) return;
    TellPlayer(this, NoticeOf(Caption::NoticeNoSound, {message}));
    SoundTold = true;
}

void SdlWindow::ActOnHostItems() {
    if (std::exchange(KeysItem.Clicked, false)) KeysPanel.Shown = true;
    if (std::exchange(HelpItem.Clicked, false)) Help.Shown = true;
    // Offline only: not while a session starts or plays.
    if (std::exchange(OnlineItem.Clicked, false) && !OnlineAsked && MenusHoldGame && !OnlinePanel.Status) {
        OnlinePanel.Message.clear();
        OnlinePanel.Reopen();
        OnlinePanel.Shown = true;
    }
    if (std::exchange(OnlinePanel.LobbyChanged, false) && Saved.Lobby != OnlinePanel.Lobby) {
        Saved.Lobby = OnlinePanel.Lobby;
        KeepSettings();
    }
    if (std::exchange(OnlinePanel.Started, false) && !OnlineAsked) {
        // The running game ends at its next wait, as a close would end it; then the session
        // starts. The open dialog must not hold it meanwhile.
        OnlineAsked = true;
        MenusHoldGame = false;
        InputEvent leave;
        leave.Type = InputEvent::Kind::Close;
        Pending.push_back(leave);
    }
    // The address is typed as text: the game itself only reads keys.
    const bool typing = OnlinePanel.Shown && !OnlinePanel.Status;
    if (typing != TypingText) typing ? SDL_StartTextInput() : SDL_StopTextInput();
    TypingText = typing;
    if (std::exchange(KeysPanel.Changed, false)) {
        Keys = BuildKeyMap(CurrentLayoutLabels(), Bindings);
        KeepSettings();
    }
    // Offline only, and not while the theatre runs.
    if (std::exchange(ReplaysListItem.Clicked, false) && !ReplayAsked && !OnlineAsked && MenusHoldGame &&
        !OnlinePanel.Status && !InTheatre)
        ReplaysList.Open();
    if (std::exchange(ReplaysList.Started, false) && !ReplayAsked && !OnlineAsked) {
        // The running game ends at its next wait, as for a session from the online dialog.
        ReplayAsked = true;
        InputEvent leave;
        leave.Type = InputEvent::Kind::Close;
        Pending.push_back(leave);
    }
    // Kept from the next game on.
    if (std::exchange(ReplaysItem.Clicked, false)) {
        ReplaysItem.Checked = !ReplaysItem.Checked;
        Saved.Replays = ReplaysItem.Checked;
        KeepSettings();
    }
    if (Bar.TakeVolumeChoice(Saved.Volume)) {
        Muted = false;
        if (Saved.Volume > 0) StartSound();
        KeepSettings();
    }
    if (Bar.TakeLanguageChoice(Saved.Lang)) {
        Bar.SetChoices(Saved.Volume, Saved.Lang);
        KeepSettings();
    }
}

// Writes the settings when they differ from the file; a failure is told once a run.
void SdlWindow::KeepSettings() {
    if (SettingsFile.empty()) return;
    Saved.Fullscreen = Fullscreen;
    Saved.Keys = Bindings;
    const std::string text = FormatSettings(Saved);
    if (text == Written) return;
    std::string why;
    if (SaveSettings(SettingsFile, Saved, why)) {
        Written = text;
        return;
    }
    if (SaveFailureTold) return;
    TellPlayer(this, NoticeOf(Caption::NoticeSettingsNotKept, {SettingsFile, why}));
    SaveFailureTold = true;
}

// The saved drawing switches reach the game as clicks on their menu items, so that a
// recording holds them and plays back the same.
void SdlWindow::ApplySavedSwitches(const MenuState& menu) {
    if (Replaying) return;
    if (SwitchesDue) {
        SwitchesDue = false;
        if (menu.ShadowChecked != Saved.Shadow) PushMenu(MenuItem::Shadow);
        if (menu.CircleChecked != Saved.Circle) PushMenu(MenuItem::Circle);
        if (menu.WallChecked != Saved.Wall) PushMenu(MenuItem::Wall);
        return;
    }
    if (!Pending.empty()) return;  // a click still on its way: the game has not shown it yet
    if (menu.ShadowChecked == Saved.Shadow && menu.CircleChecked == Saved.Circle && menu.WallChecked == Saved.Wall)
        return;
    Saved.Shadow = menu.ShadowChecked;
    Saved.Circle = menu.CircleChecked;
    Saved.Wall = menu.WallChecked;
    KeepSettings();
}

void SdlWindow::Close() {
    if (FrameLog) std::fclose(FrameLog);
    FrameLog = nullptr;
    Sound.Stop();
    Screen.Stop();
    Bar.Stop();
    if (Window) SDL_DestroyWindow(Window);
    Window = nullptr;
    for (SDL_GameController* c : Controllers) SDL_GameControllerClose(c);
    Controllers.clear();
    if (PadsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    PadsStarted = false;
    if (VideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    VideoStarted = false;
}

void SdlWindow::HandleKey(const SDL_KeyboardEvent& k, bool down) {
    if (down && k.repeat) return;  // the game sees a held key as held, not as taps
    const SDL_Scancode sc = k.keysym.scancode;
    if (sc >= SDL_NUM_SCANCODES) return;
    if (down && Help.Shown) {
        Help.Shown = false;  // any key closes the help, and does nothing else
        Bar.Touch();
        return;
    }
    if (down && KeysPanel.Shown && KeysPanel.TakeKey(k.keysym.sym)) return;
    if (down && sc == SDL_SCANCODE_F1) {
        Help.Shown = true;
        Bar.Touch();
        return;
    }
    const bool alt = sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT;
    if (alt) {
        // Alt pressed and released alone opens the menus, as on a desktop.
        if (!down && AltAlone) Bar.IsOpen() ? Bar.CloseMenus() : Bar.OpenFirstMenu();
        AltAlone = down;
        return;
    }
    if (down) AltAlone = false;
    if (down && Bar.KeyboardInMenus() && Bar.TakeKey(k.keysym.sym)) return;
    if (down) {
        if (sc == SDL_SCANCODE_ESCAPE && Bar.IsOpen()) return Bar.CloseMenus();
        if (sc == SDL_SCANCODE_F10) return Bar.IsOpen() ? Bar.CloseMenus() : Bar.OpenFirstMenu();
        if (sc == SDL_SCANCODE_F7) return PushMenu(MenuItem::Gotitle);
        if (k.keysym.sym == SDLK_q && (k.keysym.mod & KMOD_CTRL)) {
            Bar.CloseMenus();
            return PushMenu(MenuItem::End);
        }
        if (sc == SDL_SCANCODE_F11) return ToggleFullscreen();
    }
    if (InTheatre) {
        if (down) HandleTheatreKey(sc);
        return;
    }
    if (down) {
        const uint8_t vk = Keys[sc];
        if (vk == 0 || !GameTakesInput() || ScanDown[sc]) return;
        ScanDown[sc] = vk;
        if (VkDownCount[vk]++ != 0) return;
        PushKey(InputEvent::Kind::KeyDown, vk);
        if (FrameLog) std::fprintf(FrameLog, "key %lld %u\n", Micros(), vk);
    } else {
        // Releases always reach the game, menu or not, so no key stays down for it.
        const uint8_t vk = ScanDown[sc];
        if (vk == 0) return;
        ScanDown[sc] = 0;
        if (--VkDownCount[vk] == 0) PushKey(InputEvent::Kind::KeyUp, vk);
    }
}

// Pads already plugged in announce themselves as if they had just arrived.
void SdlWindow::StartPads() {
    // A is the bottom face button whatever it is labelled, as on most pads.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    PadsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!PadsStarted) std::fprintf(stderr, "korrivanround: game pads are not available (%s)\n", SDL_GetError());
}

void SdlWindow::OpenPad(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || SDL_GameControllerFromInstanceID(id)) return;  // announced twice
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    Controllers.push_back(c);
    ConnectPadDevice(Pads, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), Pending);
}

void SdlWindow::ClosePad(int32_t id) {
    DisconnectPadDevice(Pads, id, Pending);
    SDL_GameController* c = SDL_GameControllerFromInstanceID(id);
    if (!c) return;
    Controllers.erase(std::remove(Controllers.begin(), Controllers.end(), c), Controllers.end());
    SDL_GameControllerClose(c);
}

void SdlWindow::ReleaseGameKeys() {
    ReleasePadButtons(Pads, Pending);
    ScanDown.fill(0);
    for (int vk = 0; vk < 256; ++vk) {
        if (VkDownCount[vk] == 0) continue;
        VkDownCount[vk] = 0;
        PushKey(InputEvent::Kind::KeyUp, static_cast<uint8_t>(vk));
    }
}

void SdlWindow::ToggleFullscreen() {
    if (Fullscreen) {
        LeaveFullscreen();
    } else {
        EnterFullscreen();
    }
}

void SdlWindow::EnterFullscreen() {
    SDL_GetWindowPosition(Window, &Windowed.x, &Windowed.y);
    SDL_GetWindowSize(Window, &Windowed.w, &Windowed.h);
    if (Managed) {
        if (SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
        FullscreenByManager = true;
    } else {
        // Nobody else would make the window the screen's size: it covers the screen itself.
        SDL_Rect screen{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(Window));
        if (SDL_GetDisplayBounds(display, &screen) != 0) return;
        SDL_SetWindowBordered(Window, SDL_FALSE);
        SDL_SetWindowPosition(Window, screen.x, screen.y);
        SDL_SetWindowSize(Window, screen.w, screen.h);
        SDL_RaiseWindow(Window);
        FullscreenByManager = false;
    }
    Fullscreen = true;
    Bar.SetAutoHide(true);
    Screen.Invalidate();
    KeepSettings();
}

void SdlWindow::LeaveFullscreen() {
    if (FullscreenByManager) SDL_SetWindowFullscreen(Window, 0);
    SDL_SetWindowBordered(Window, SDL_TRUE);
    // Back at its own size and place: without a window manager nobody else restores them.
    SDL_SetWindowSize(Window, Windowed.w, Windowed.h);
    SDL_SetWindowPosition(Window, Windowed.x, Windowed.y);
    Fullscreen = FullscreenByManager = false;
    Bar.SetAutoHide(false);
    Screen.Invalidate();
    KeepSettings();
}

void SdlWindow::HandleSdlEvent(const SDL_Event& e) {
    Bar.HandleEvent(e);
    switch (e.type) {
        case SDL_QUIT: {
            if (CloseSent) break;  // one request is enough: quitting cannot be taken back
            CloseSent = true;
            InputEvent close;
            close.Type = InputEvent::Kind::Close;
            Pending.push_back(close);
            Bar.CloseMenus();  // an open menu or dialog would hold the game, and the quit with it
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(e.key, e.type == SDL_KEYDOWN); break;
        case SDL_KEYMAPCHANGED: Keys = BuildKeyMap(CurrentLayoutLabels(), Bindings); break;
        case SDL_MOUSEBUTTONDOWN:
            if (Help.Shown) {
                Help.Shown = false;
                Bar.Touch();
            }
            if (e.button.button == SDL_BUTTON_LEFT) HandleTheatrePointer(TheatreInput::Kind::PointerDown, e.button.x, e.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) HandleTheatrePointer(TheatreInput::Kind::PointerUp, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.state & SDL_BUTTON_LMASK) HandleTheatrePointer(TheatreInput::Kind::PointerMove, e.motion.x, e.motion.y);
            break;
        case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PressPadButton(Pads, e.cbutton.which, static_cast<SDL_GameControllerButton>(e.cbutton.button),
                           e.type == SDL_CONTROLLERBUTTONDOWN, GameTakesInput(), Pending);
            break;
        case SDL_CONTROLLERAXISMOTION:
            MovePadAxis(Pads, e.caxis.which, static_cast<SDL_GameControllerAxis>(e.caxis.axis), e.caxis.value,
                        GameTakesInput(), Pending);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                // Keys released while another window has the focus never arrive here; and
                // a match nobody sees must not run on (the game records the request).
                ReleaseGameKeys();
                AltAlone = false;
                PushMenu(MenuItem::Pause);
            }
            // The window's own maximise control means fullscreen: the picture only grows
            // by whole scales anyway.
            if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED && !Fullscreen) {
                SDL_RestoreWindow(Window);
                EnterFullscreen();
            }
            // Exposed, resized, shown: what the window shows is not ours to trust.
            Screen.Invalidate();
            break;
        default: break;
    }
}

void SdlWindow::PumpSdlEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleSdlEvent(e);
}

void SdlWindow::PollEvents(std::vector<InputEvent>& out) {
    PumpSdlEvents();
    if (FrameLog)
        for (const InputEvent& e : Pending)
            if (e.Type == InputEvent::Kind::KeyDown) std::fprintf(FrameLog, "handed %lld %u\n", Micros(), e.Key);
    out.insert(out.end(), Pending.begin(), Pending.end());
    Pending.clear();
}

// Sleeps up to `longest`, waking at once for any event (which is handled).
void SdlWindow::WaitForEvents(Clock::duration longest) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    // With a joystick open, SDL's wait would poll every millisecond: then it is slept through.
    if (ms < 2ms || SDL_NumJoysticks() > 0) {
        std::this_thread::sleep_for(longest);
        return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>((ms - 1ms).count()))) HandleSdlEvent(e);
}

void SdlWindow::Idle(uint32_t ms) {
    for (;;) {
        PumpSdlEvents();
        if (!Pending.empty()) return;
        const Clock::time_point now = Clock::now();
        if (Holding) {
            // A menu holds the game: only the window lives on until it closes.
            if (now - Screen.LastDrawn() >= IdleRefresh) {
                Render();
            } else {
                WaitForEvents(Screen.LastDrawn() + IdleRefresh - now);
            }
            continue;
        }
        // The game read the clock just before asking: its wait ends when the count reaches this.
        const Clock::time_point due = Start + Held + std::chrono::milliseconds(static_cast<uint64_t>(LastClock) + ms);
        if (now >= due) return;
        // Long pauses: keep the menus alive and the picture drawn.
        const bool roomToDraw = due - now > RefreshRoom;
        if (roomToDraw && now - Screen.LastDrawn() >= IdleRefresh) {
            Render();
            continue;
        }
        if (due - now <= SpinMargin) {
            // The very end is spun: a sleep this short would overshoot by as much again.
            while (Clock::now() < due) {
            }
            return;
        }
        Clock::time_point wake = due - SpinMargin;
        if (roomToDraw) wake = std::min(wake, Screen.LastDrawn() + IdleRefresh);
        // The game reads keys and pads only after its wait: a wait woken early by one just
        // handles it and sleeps on.
        if (wake - now >= 2ms && SDL_NumJoysticks() <= 0) {
            WaitForEvents(wake - now);
        } else {
            std::this_thread::sleep_until(wake);
        }
    }
}

bool SdlWindow::Draw() {
    bool opened = false;
    const bool drawn = Screen.Draw(Pending, opened);
    if (opened) ReleaseGameKeys();  // the menu takes the keyboard from here on
    ActOnHostItems();
    UpdateHold();
    return drawn;
}

void SdlWindow::UpdateHold() {
    const bool hold = MenusHoldGame && Bar.IsOpen();
    if (hold == Holding) return;
    const Clock::time_point now = Clock::now();
    if (hold) {
        HoldSince = now;
    } else {
        Held += now - HoldSince;
    }
    Holding = hold;
}

bool SdlWindow::TakeOnlineRequest(OnlineOptions& asked) {
    if (!std::exchange(OnlineAsked, false) || CloseSent) return false;
    asked = OnlinePanel.Asked;
    return true;
}

void SdlWindow::FollowOnlineSession(OnlineStatus* status, bool failed) {
    if (status) {
        // A session from the command line shows its start here too, and can be given up.
        OnlinePanel.Shown = true;
        status->Refresh = [this, status] {
            PumpSdlEvents();
            Bar.Touch();
            Render();
            // Esc or a click elsewhere put the dialog away: that gives up too.
            if (!OnlinePanel.Shown) status->Cancel = true;
        };
    } else if (OnlinePanel.Status) {
        OnlinePanel.Remember(*OnlinePanel.Status);
        OnlinePanel.Message = failed ? OnlinePanel.Status->Phase : std::string();
        OnlinePanel.MessageFor = OnlinePanel.Chosen;
        OnlinePanel.Shown = failed;
    }
    OnlinePanel.Status = status;
    ShowSessionCaption();
    Bar.Touch();
}

// While a session plays, the caption tells its round trip and input delay; once it is over, no more.
void SdlWindow::ShowSessionCaption() {
    std::string caption = Caption;
    const OnlineStatus* s = OnlinePanel.Status;
    if (s && s->Live && s->Live->Ended == SessionEnd::None) {
        const Session& l = *s->Live;
        char text[128];
        std::snprintf(text, sizeof text, "%s - online: round trip %u ms, input delay %u", Caption,
                      l.RoundTrips.empty() ? 0u : l.RoundTrips.back(), l.InputDelay);
        caption = text;
    }
    if (caption == CaptionShown) return;
    SDL_SetWindowTitle(Window, caption.c_str());
    CaptionShown = caption;
}

void SdlWindow::Present(const Surface& picMain, const MenuState& menu) {
    const long long called = FrameLog ? Micros() : 0;
    Bar.SetState(menu);
    ApplySavedSwitches(menu);
    if (OnlinePanel.Status) {
        // Connected: the dialog gives the keyboard back to the players.
        if (OnlinePanel.Status->Connected && OnlinePanel.Shown) {
            OnlinePanel.Shown = false;
            Bar.Touch();
        }
        ShowSessionCaption();
    }
    Screen.SetPicture(picMain);
    PumpSdlEvents();  // the menu bar answers the mouse as it stands now
    Render();
    // Shown: the window system has the picture once the update has returned.
    if (FrameLog) std::fprintf(FrameLog, "present %lld %lld\n", called, Micros());
}

bool SdlWindow::ReadWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    PumpSdlEvents();
    return Draw() && Screen.ReadPixels(pixels, width, height);
}

bool SdlWindow::TakeReplayRequest(std::string& path) {
    if (!std::exchange(ReplayAsked, false) || CloseSent) return false;
    path = ReplaysList.Asked;
    return true;
}

// The theatre's keys; the window's own (menus, fullscreen, quitting) were handled before.
void SdlWindow::HandleTheatreKey(SDL_Scancode sc) {
    using K = TheatreInput::Kind;
    TheatreInput in;
    switch (sc) {
        case SDL_SCANCODE_SPACE: in.Type = K::PlayPause; break;
        case SDL_SCANCODE_LEFT: in.Type = K::StepBack; break;
        case SDL_SCANCODE_RIGHT: in.Type = K::StepForward; break;
        case SDL_SCANCODE_PAGEUP: in.Type = K::JumpBack; break;
        case SDL_SCANCODE_PAGEDOWN: in.Type = K::JumpForward; break;
        case SDL_SCANCODE_HOME: in.Type = K::ToStart; break;
        case SDL_SCANCODE_END: in.Type = K::ToEnd; break;
        default:
            if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_5) {
                in.Type = K::Speed;
                in.Speed = static_cast<uint8_t>(sc - SDL_SCANCODE_1);
                break;
            }
            if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_5) {
                in.Type = K::Speed;
                in.Speed = static_cast<uint8_t>(sc - SDL_SCANCODE_KP_1);
                break;
            }
            return;
    }
    TheatreQueue.push_back(in);
}

void SdlWindow::HandleTheatrePointer(TheatreInput::Kind kind, int x, int y) {
    if (!InTheatre || (kind == TheatreInput::Kind::PointerDown && (Bar.IsOpen() || ImGui::GetIO().WantCaptureMouse))) return;
    const PictureRect r = Screen.LastRect();
    TheatreInput in;
    in.Type = kind;
    in.X = (x - r.X) / std::max(1, r.Scale);
    in.Y = (y - r.Y) / std::max(1, r.Scale);
    TheatreQueue.push_back(in);
}

// The window's size for the picture and what shows under it, at the scale it has.
void SdlWindow::FitWindowToPicture() {
    const int rows = Screen.PictureRows();
    SDL_SetWindowMinimumSize(Window, SurfaceWidth, Bar.Height() + rows);
    if (Fullscreen) return;
    const int scale = std::max(1, Screen.Scale());
    SDL_SetWindowSize(Window, SurfaceWidth * scale, Bar.Height() + rows * scale);
    Screen.Invalidate();
}

void SdlWindow::EnterTheatre() {
    InTheatre = true;
    ReleaseGameKeys();
    Pending.clear();
    TheatreQueue.clear();
}

void SdlWindow::EndTheatre() {
    if (!InTheatre) return;
    InTheatre = false;
    TheatreQueue.clear();
    Pending.clear();
    Surface none;
    Screen.SetStrip(none, 0);
    FitWindowToPicture();
}

void SdlWindow::ShowTheatre(const Surface& picture, const Surface& strip, const MenuState& menu) {
    const bool entering = !InTheatre;
    if (entering) EnterTheatre();
    Bar.SetState(menu);
    Screen.SetPicture(picture);
    Screen.SetStrip(strip, TheatreStripRows);
    if (entering) FitWindowToPicture();
    PumpSdlEvents();
    Render();
}

void SdlWindow::PollTheatre(std::vector<TheatreInput>& out) {
    PumpSdlEvents();
    // Of the game's events only the way out counts: quitting, closing, back to the title.
    for (const InputEvent& e : Pending) {
        const bool leave = e.Type == InputEvent::Kind::Close ||
                           (e.Type == InputEvent::Kind::Menu && (e.Item == MenuItem::End || e.Item == MenuItem::Gotitle));
        if (leave) {
            TheatreInput in;
            in.Type = TheatreInput::Kind::Leave;
            TheatreQueue.push_back(in);
        }
    }
    Pending.clear();
    out.insert(out.end(), TheatreQueue.begin(), TheatreQueue.end());
    TheatreQueue.clear();
}

void SdlWindow::IdleTheatre(uint32_t ms) {
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        PumpSdlEvents();
        if (!TheatreQueue.empty() || !Pending.empty()) return;
        const Clock::time_point now = Clock::now();
        if (now >= due) return;
        if (now - Screen.LastDrawn() >= IdleRefresh) {
            Render();
            continue;
        }
        const Clock::time_point wake = std::min(due, Screen.LastDrawn() + IdleRefresh);
        if (wake - now >= 2ms && SDL_NumJoysticks() <= 0) {
            WaitForEvents(wake - now);
        } else {
            std::this_thread::sleep_until(wake);
        }
    }
}

}  // namespace

std::unique_ptr<WindowPlatform> OpenWindow(const WindowOptions& options, std::string& error) {
    auto window = std::make_unique<SdlWindow>();
    if (!window->Open(options, error)) return nullptr;
    return window;
}

std::unique_ptr<Platform> CreateWindowPlatform(const WindowOptions& options, std::string& error) {
    return OpenWindow(options, error);
}
