#include "game/platform/sdl/window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "game/platform/sdl/fonts.h"
#include "game/platform/sdl/keymap.h"
#include "game/platform/sdl/layout.h"
#include "game/platform/sdl/pads.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* Caption = "KorrivanRound";
// Every caption the menu bar shows: the menu font needs exactly these glyphs beyond Latin.
constexpr const char* MenuCaptions = "ゲームタイトルへ戻る終了描画設定残像衝撃円壁への衝撃";
constexpr float MenuFontPixels = 16.0f;
// While the game pauses, the menu bar and picture are drawn again at about this pace.
constexpr auto IdleRefresh = std::chrono::microseconds(16667);
// Not worth redrawing when the game's own frame is due sooner than this.
constexpr auto RefreshRoom = 4ms;
// The end of a wait is slept to within this margin, then spun.
constexpr auto SpinMargin = std::chrono::microseconds(40);
// Frames the menu bar is built for after the mouse moved or the menus changed: the bar
// settles (hover, release) within a frame or two, and building it costs more than drawing.
constexpr int MenuBarSettleFrames = 3;
constexpr auto MenuBarRebuild = 500ms;
// The picture is compared with what the window shows in tiles of this many source pixels.
constexpr int TileRows = 8;
constexpr int TileColumns = 20;
static_assert(SurfaceWidth % TileColumns == 0);

// True when a GL renderer draws on the CPU (Mesa's llvmpipe under Xvfb, for one): drawing
// straight into the window's pixels then does the same work with far less CPU time.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return true;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned GlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// A machine with no GPU device would only get an emulated GL, and loading one costs
// some 70 MB that stay with the process even when it is dropped again.
bool MachineHasGpu() {
    std::error_code ec;
    for (const char* dir : {"/dev/dri", "/dev"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (std::strcmp(dir, "/dev/dri") == 0 || name.rfind("nvidia", 0) == 0) return true;
        }
    }
    return false;
}

// 0xRRGGBB in a 32-bit word, as the window's pixels usually are.
bool IsXrgb(const SDL_Surface* s) {
    return s && (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888);
}

// Colour values are red + 256 green + 65536 blue.
inline uint32_t XrgbOf(Colour c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

class SdlWindow final : public WindowPlatform {
public:
    SdlWindow() : Start(Clock::now()) {}
    ~SdlWindow() override { Close(); }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Open(const WindowOptions& options, std::string& error);

    uint32_t ReadClock() override {
        LastClock = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count());
        return LastClock;
    }
    void Idle(uint32_t ms) override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void Present(const Surface& picMain, const MenuState& menu) override;

    bool ReadWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) override;
    int PictureScale() const override { return Scale; }
    int MenuBarHeight() const override { return BarHeight; }

private:
    bool StartDrawing(std::string& error);
    bool BindWindowPixels();
    void Close();
    void PumpSdlEvents();
    void HandleSdlEvent(const SDL_Event& e);
    void HandleKey(const SDL_KeyboardEvent& k, bool down);
    void StartPads();
    void OpenPad(int deviceIndex);
    void ClosePad(int32_t id);
    bool GameTakesInput() const { return !MenuOpen && !ImGui::GetIO().WantCaptureKeyboard; }
    void ReleaseGameKeys();
    void ToggleFullscreen();
    void BuildMenuBar();
    bool MenuBarChanged(const ImDrawData& d);
    void DrawPictureByRenderer(const PictureRect& r);
    void DrawPictureIntoWindow(const PictureRect& r, bool whole);
    void WriteTiles(const PictureRect& r, int x0, int y0, int x1, int y1);
    void DrawMenuBar(int width, bool whole, bool built);
    bool Draw();
    void Show();
    void Render() {
        if (Draw()) Show();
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
    Clock::time_point LastRender{};
    uint32_t LastClock = 0;  // the game's last reading: its waits are counted from it

    bool VideoStarted = false;
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    ImGuiContext* Gui = nullptr;
    bool GuiPlatform = false;
    bool GuiRenderer = false;
    ImVector<ImWchar> MenuGlyphRanges;

    // Without a GPU the picture goes straight into the window's own pixels, and only the
    // tiles that changed since the last frame are written and sent to the display: a match
    // changes a few fighters' worth of pixels a frame. With a GPU, a texture is scaled and
    // everything is drawn every frame.
    bool IntoWindow = false;
    SDL_Surface* WindowPixels = nullptr;  // the window surface Renderer draws on
    std::vector<SDL_Rect> Updated;        // what this frame changed in the window
    bool WholeWindow = true;              // everything must be drawn again
    bool MenuWasOpen = false;
    std::array<Colour, SurfaceWidth * SurfaceHeight> Shown{};  // the latest picture
    std::array<Colour, SurfaceWidth * SurfaceHeight> Drawn{};  // what the window shows of it
    bool PictureStale = true;
    SDL_Texture* Picture = nullptr;  // GPU: the 300 by 200 picture
    // Without a GPU the menu bar is kept in a texture and drawn again only when it changes.
    SDL_Texture* Bar = nullptr;
    int BarTextureWidth = 0;
    int BarTextureHeight = 0;
    bool BarValid = false;
    std::vector<unsigned char> BarDrawn, BarScratch;
    int MenuBarFramesDue = MenuBarSettleFrames;
    Clock::time_point LastMenuBarBuilt{};

    int Scale = 1;
    int WindowedScale = 1;
    int BarHeight = 0;
    bool Fullscreen = false;
    MenuState Menu;
    bool MenuOpen = false;  // a menu is dropped down: keys belong to it, not to the game

    std::vector<InputEvent> Pending;
    bool CloseSent = false;
    std::array<bool, SDL_NUM_SCANCODES> ScanDown{};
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

bool SdlWindow::StartDrawing(std::string& error) {
    // No vsync: the game paces itself, and a blocking present would disturb its frame clock.
    const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool forcedDriver = forced && *forced;
    if (forcedDriver || MachineHasGpu()) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    const bool keep = Renderer && (forcedDriver || !DrawsOnTheCpu(Renderer));
    if (keep) {
        Picture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SurfaceWidth,
                                    SurfaceHeight);
        if (!Picture) {
            error = std::string("cannot create the picture texture (") + SDL_GetError() + ")";
            return false;
        }
        GuiRenderer = ImGui_ImplSDLRenderer_Init(Renderer);
        if (!GuiRenderer) error = "cannot start the menu bar";
        return GuiRenderer;
    }
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
    IntoWindow = true;
    if (!BindWindowPixels()) {
        error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

// Without a GPU: a software renderer on the window's current pixels, for the menu bar.
// The window gets new pixels when its size changes (fullscreen), and the renderer with them.
bool SdlWindow::BindWindowPixels() {
    SDL_Surface* pixels = SDL_GetWindowSurface(Window);
    if (!IsXrgb(pixels)) return false;
    if (pixels == WindowPixels && Renderer) return true;
    if (GuiRenderer) ImGui_ImplSDLRenderer_Shutdown();
    GuiRenderer = false;
    if (Bar) SDL_DestroyTexture(Bar);
    Bar = nullptr;
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Renderer = SDL_CreateSoftwareRenderer(pixels);
    WindowPixels = Renderer ? pixels : nullptr;
    GuiRenderer = Renderer && ImGui_ImplSDLRenderer_Init(Renderer);
    WholeWindow = true;
    MenuBarFramesDue = MenuBarSettleFrames;
    return GuiRenderer;
}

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

    IMGUI_CHECKVERSION();
    Gui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    std::string fontWarning;  // the glyph source reports the same face's problems
    std::optional<FontFace> face = ChooseUiFontFace(PreferredFontPatterns(), fontWarning);
    ImFont* font = nullptr;
    if (face) {
        ImFontGlyphRangesBuilder ranges;
        ranges.AddRanges(io.Fonts->GetGlyphRangesDefault());
        ranges.AddText(MenuCaptions);
        ranges.BuildRanges(&MenuGlyphRanges);
        ImFontConfig config;
        config.FontNo = face->Index;
        font = io.Fonts->AddFontFromFileTTF(face->File.c_str(), MenuFontPixels, &config, MenuGlyphRanges.Data);
    }
    if (!font) io.Fonts->AddFontDefault();
    BarHeight = static_cast<int>(MenuFontPixels + ImGui::GetStyle().FramePadding.y * 2);

    if (options.Scale > 0) {
        Scale = options.Scale;
    } else {
        SDL_Rect usable{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        Scale = ChooseScale(usable.w, usable.h, BarHeight);
    }
    WindowedScale = Scale;
    Window = SDL_CreateWindow(Caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SurfaceWidth * Scale,
                              BarHeight + SurfaceHeight * Scale, SDL_WINDOW_SHOWN);
    if (!Window) {
        error = std::string("cannot create the window (") + SDL_GetError() + ")";
        return false;
    }
    GuiPlatform = ImGui_ImplSDL2_InitForSDLRenderer(Window);
    if (!GuiPlatform) {
        error = "cannot start the menu bar";
        return false;
    }
    if (!StartDrawing(error)) return false;
    // The game reads keys, never text: no input method popping up over the picture.
    SDL_StopTextInput();
    Shown.fill(White);

    if (const char* path = std::getenv("KORRIVAN_FRAME_LOG"); path && *path) {
        FrameLog = std::fopen(path, "w");
        if (!FrameLog) std::fprintf(stderr, "korrivanround: cannot write the frame log '%s'\n", path);
        // The wall clock beside ours, so that outside tools' times can be set against the log.
        const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        if (FrameLog) std::fprintf(FrameLog, "clock %lld %lld\n", Micros(), static_cast<long long>(wall.count()));
    }
    Render();
    return true;
}

void SdlWindow::Close() {
    if (FrameLog) std::fclose(FrameLog);
    FrameLog = nullptr;
    if (GuiRenderer) ImGui_ImplSDLRenderer_Shutdown();
    if (GuiPlatform) ImGui_ImplSDL2_Shutdown();
    GuiRenderer = GuiPlatform = false;
    if (Gui) ImGui::DestroyContext(Gui);
    Gui = nullptr;
    if (Picture) SDL_DestroyTexture(Picture);
    if (Bar) SDL_DestroyTexture(Bar);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    Picture = Bar = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    WindowPixels = nullptr;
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
    if (down) {
        if (sc == SDL_SCANCODE_F7) return PushMenu(MenuItem::Gotitle);
        if (sc == SDL_SCANCODE_Q && (k.keysym.mod & KMOD_CTRL)) return PushMenu(MenuItem::End);
        if (sc == SDL_SCANCODE_F11) return ToggleFullscreen();
    }
    const uint8_t vk = VirtualKeyOf(sc);
    if (vk == 0) return;
    if (down) {
        if (!GameTakesInput() || ScanDown[sc]) return;
        ScanDown[sc] = true;
        if (VkDownCount[vk]++ != 0) return;
        PushKey(InputEvent::Kind::KeyDown, vk);
        if (FrameLog) std::fprintf(FrameLog, "key %lld %u\n", Micros(), vk);
    } else {
        // Releases always reach the game, menu or not, so no key stays down for it.
        if (!ScanDown[sc]) return;
        ScanDown[sc] = false;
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
    ScanDown.fill(false);
    for (int vk = 0; vk < 256; ++vk) {
        if (VkDownCount[vk] == 0) continue;
        VkDownCount[vk] = 0;
        PushKey(InputEvent::Kind::KeyUp, static_cast<uint8_t>(vk));
    }
}

void SdlWindow::ToggleFullscreen() {
    const bool want = !Fullscreen;
    if (SDL_SetWindowFullscreen(Window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    Fullscreen = want;
    // Back at its own size: without a window manager nobody else restores it.
    if (!want) SDL_SetWindowSize(Window, SurfaceWidth * WindowedScale, BarHeight + SurfaceHeight * WindowedScale);
    WholeWindow = true;
}

void SdlWindow::HandleSdlEvent(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
        case SDL_QUIT: {
            if (CloseSent) break;  // one request is enough: quitting cannot be taken back
            CloseSent = true;
            InputEvent close;
            close.Type = InputEvent::Kind::Close;
            Pending.push_back(close);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(e.key, e.type == SDL_KEYDOWN); break;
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
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: MenuBarFramesDue = MenuBarSettleFrames; break;
        case SDL_WINDOWEVENT:
            // Keys released while another window has the focus never arrive here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseGameKeys();
            // Exposed, resized, shown: what the window shows is not ours to trust.
            WholeWindow = true;
            MenuBarFramesDue = MenuBarSettleFrames;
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

void SdlWindow::Idle(uint32_t ms) {
    // The game read the clock just before asking: its wait ends when the count reaches this.
    const Clock::time_point due = Start + std::chrono::milliseconds(static_cast<uint64_t>(LastClock) + ms);
    for (;;) {
        PumpSdlEvents();
        if (!Pending.empty()) return;
        const Clock::time_point now = Clock::now();
        if (now >= due) return;
        // Long pauses: keep the menus alive and the picture drawn.
        const bool roomToDraw = due - now > RefreshRoom;
        if (roomToDraw && now - LastRender >= IdleRefresh) {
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
        if (roomToDraw) wake = std::min(wake, LastRender + IdleRefresh);
        // With a joystick open, SDL's wait would poll every millisecond: the game reads keys and
        // pads only after its wait anyway, so then it is slept through and pumped at its end.
        if (wake - now >= 2ms && SDL_NumJoysticks() <= 0) {
            // Whole milliseconds, waking at once for any event meanwhile.
            const auto sleep = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now) - 1ms;
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, static_cast<int>(sleep.count()))) HandleSdlEvent(e);
        } else {
            std::this_thread::sleep_until(wake);
        }
    }
}

void SdlWindow::BuildMenuBar() {
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // SDL's global pointer position can lag behind (it is cached between raw X events,
    // which synthetic pointers such as Xvfb's never send); inside the window, the local one is exact.
    if (SDL_GetMouseFocus() == Window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
    }
    ImGui::NewFrame();
    bool open = false;
    if (ImGui::BeginMainMenuBar()) {
        if (ImGui::BeginMenu("ゲーム")) {
            if (ImGui::MenuItem("タイトルへ戻る", "F7", false, Menu.GotitleEnabled)) PushMenu(MenuItem::Gotitle);
            ImGui::Separator();
            if (ImGui::MenuItem("終了", "Ctrl+Q")) PushMenu(MenuItem::End);
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("描画設定")) {
            if (ImGui::MenuItem("残像", nullptr, Menu.ShadowChecked)) PushMenu(MenuItem::Shadow);
            if (ImGui::MenuItem("衝撃円", nullptr, Menu.CircleChecked)) PushMenu(MenuItem::Circle);
            if (ImGui::MenuItem("壁への衝撃", nullptr, Menu.WallChecked)) PushMenu(MenuItem::Wall);
            ImGui::EndMenu();
        }
        open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        BarHeight = static_cast<int>(ImGui::GetWindowSize().y);
        ImGui::EndMainMenuBar();
    }
    if (open && !MenuOpen) ReleaseGameKeys();  // the menu takes the keyboard from here on
    MenuOpen = open;
    ImGui::Render();
}

bool SdlWindow::MenuBarChanged(const ImDrawData& d) {
    BarScratch.clear();
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        BarScratch.insert(BarScratch.end(), b, b + n);
    };
    for (int i = 0; i < d.CmdListsCount; ++i) {
        const ImDrawList& list = *d.CmdLists[i];
        add(list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        add(list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& c : list.CmdBuffer) {
            add(&c.ClipRect, sizeof c.ClipRect);
            add(&c.ElemCount, sizeof c.ElemCount);
        }
    }
    if (BarValid && BarScratch == BarDrawn) return false;
    BarDrawn.swap(BarScratch);
    return true;
}

void SdlWindow::DrawPictureByRenderer(const PictureRect& r) {
    if (PictureStale) {
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(Picture, nullptr, &texels, &pitch) == 0) {
            for (int y = 0; y < SurfaceHeight; ++y) {
                auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + static_cast<ptrdiff_t>(y) * pitch);
                const Colour* from = &Shown[static_cast<size_t>(y) * SurfaceWidth];
                for (int x = 0; x < SurfaceWidth; ++x) to[x] = XrgbOf(from[x]);
            }
            SDL_UnlockTexture(Picture);
        }
    }
    const SDL_Rect dst{r.X, r.Y, r.Width, r.Height};
    SDL_RenderCopy(Renderer, Picture, nullptr, &dst);
}

// Scales the source rectangle [x0, x1) x [y0, y1) of the latest picture into the window.
void SdlWindow::WriteTiles(const PictureRect& r, int x0, int y0, int x1, int y1) {
    const int s = r.Scale;
    SDL_Rect area{r.X + x0 * s, r.Y + y0 * s, (x1 - x0) * s, (y1 - y0) * s};
    SDL_Rect visible;
    const SDL_Rect window{0, 0, WindowPixels->w, WindowPixels->h};
    if (!SDL_IntersectRect(&area, &window, &visible)) return;
    if (!SDL_RectEquals(&area, &visible)) {
        // Only when the window is smaller than the picture at scale 1.
        for (int y = visible.y; y < visible.y + visible.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(WindowPixels->pixels) + static_cast<ptrdiff_t>(y) * WindowPixels->pitch);
            for (int x = visible.x; x < visible.x + visible.w; ++x)
                row[x] = XrgbOf(Shown[static_cast<size_t>((y - r.Y) / s) * SurfaceWidth + (x - r.X) / s]);
        }
        Updated.push_back(visible);
        return;
    }
    auto* base = static_cast<uint8_t*>(WindowPixels->pixels);
    const int pitch = WindowPixels->pitch;
    const size_t rowBytes = static_cast<size_t>(area.w) * sizeof(uint32_t);
    for (int y = y0; y < y1; ++y) {
        uint8_t* first = base + static_cast<ptrdiff_t>(area.y + (y - y0) * s) * pitch + static_cast<ptrdiff_t>(area.x) * 4;
        auto* row = reinterpret_cast<uint32_t*>(first);
        const Colour* from = &Shown[static_cast<size_t>(y) * SurfaceWidth];
        for (int x = x0; x < x1; ++x) std::fill_n(row + (x - x0) * s, s, XrgbOf(from[x]));
        for (int k = 1; k < s; ++k) std::memcpy(first + static_cast<ptrdiff_t>(k) * pitch, first, rowBytes);
    }
    Updated.push_back(area);
}

void SdlWindow::DrawPictureIntoWindow(const PictureRect& r, bool whole) {
    if (!whole && !PictureStale) return;
    if (SDL_MUSTLOCK(WindowPixels) && SDL_LockSurface(WindowPixels) != 0) return;
    constexpr int Tiles = SurfaceWidth / TileColumns;
    for (int y0 = 0; y0 < SurfaceHeight; y0 += TileRows) {
        const int y1 = std::min(SurfaceHeight, y0 + TileRows);
        std::array<bool, Tiles> changed{};
        if (whole) changed.fill(true);
        for (int y = y0; y < y1 && !whole; ++y) {
            const Colour* now = &Shown[static_cast<size_t>(y) * SurfaceWidth];
            const Colour* was = &Drawn[static_cast<size_t>(y) * SurfaceWidth];
            if (std::memcmp(now, was, SurfaceWidth * sizeof(Colour)) == 0) continue;
            for (int t = 0; t < Tiles; ++t)
                changed[t] = changed[t] ||
                             std::memcmp(now + t * TileColumns, was + t * TileColumns, TileColumns * sizeof(Colour)) != 0;
        }
        // Each run of changed tiles along the band is written as one rectangle.
        for (int t = 0; t < Tiles;) {
            if (!changed[t]) {
                ++t;
                continue;
            }
            const int first = t;
            while (t < Tiles && changed[t]) ++t;
            const int x0 = first * TileColumns, x1 = t * TileColumns;
            WriteTiles(r, x0, y0, x1, y1);
            for (int y = y0; y < y1; ++y)
                std::copy_n(&Shown[static_cast<size_t>(y) * SurfaceWidth + x0], x1 - x0,
                            &Drawn[static_cast<size_t>(y) * SurfaceWidth + x0]);
        }
    }
    if (SDL_MUSTLOCK(WindowPixels)) SDL_UnlockSurface(WindowPixels);
}

void SdlWindow::DrawMenuBar(int width, bool whole, bool built) {
    ImDrawData* gui = ImGui::GetDrawData();
    if (!gui) return;
    if (!IntoWindow || MenuOpen) {
        // A GPU draws everything every frame; a dropped-down menu lies over the picture.
        ImGui_ImplSDLRenderer_RenderDrawData(gui);
        BarValid = !IntoWindow;
        return;
    }
    if (Bar && (BarTextureWidth != width || BarTextureHeight != BarHeight)) {
        SDL_DestroyTexture(Bar);
        Bar = nullptr;
    }
    if (!Bar) {
        Bar = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, BarHeight);
        BarTextureWidth = width;
        BarTextureHeight = BarHeight;
        BarValid = false;
        if (!Bar) {
            ImGui_ImplSDLRenderer_RenderDrawData(gui);
            Updated.push_back(SDL_Rect{0, 0, width, BarHeight});
            return;
        }
    }
    const bool changed = (built || !BarValid) && MenuBarChanged(*gui);
    if (changed) {
        SDL_SetRenderTarget(Renderer, Bar);
        SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
        SDL_RenderClear(Renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(gui);
        SDL_SetRenderTarget(Renderer, nullptr);
        BarValid = true;
    }
    if (changed || whole) {
        const SDL_Rect bar{0, 0, width, BarHeight};
        SDL_RenderCopy(Renderer, Bar, nullptr, &bar);
        Updated.push_back(bar);
    }
}

// Composes the window's picture; false when there is nothing to draw on.
bool SdlWindow::Draw() {
    if (IntoWindow && !BindWindowPixels()) return false;
    const Clock::time_point now = Clock::now();
    const bool build = MenuBarFramesDue > 0 || MenuOpen || MenuWasOpen || !BarValid || now - LastMenuBarBuilt >= MenuBarRebuild;
    if (build) {
        BuildMenuBar();
        LastMenuBarBuilt = now;
        if (MenuBarFramesDue > 0) --MenuBarFramesDue;
    }
    int width = 0, height = 0;
    if (IntoWindow) {
        width = WindowPixels->w;
        height = WindowPixels->h;
    } else {
        SDL_GetRendererOutputSize(Renderer, &width, &height);
    }
    const PictureRect r = FitPicture(width, height, BarHeight);
    if (r.Scale != Scale) WholeWindow = true;
    Scale = r.Scale;
    const bool whole = WholeWindow || MenuOpen || MenuWasOpen || !IntoWindow;
    Updated.clear();
    // Letterboxed (fullscreen) there is room around the picture; otherwise it and the bar
    // cover every pixel.
    if (whole && (r.X > 0 || r.Y > BarHeight || r.Width < width || r.Y + r.Height < height)) {
        SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
        SDL_RenderClear(Renderer);
        SDL_RenderFlush(Renderer);
    }
    if (IntoWindow) {
        DrawPictureIntoWindow(r, whole);
    } else {
        DrawPictureByRenderer(r);
    }
    DrawMenuBar(width, whole, build);
    SDL_RenderFlush(Renderer);
    if (whole) {
        Updated.clear();
        Updated.push_back(SDL_Rect{0, 0, width, height});
    }
    PictureStale = false;
    WholeWindow = false;
    MenuWasOpen = MenuOpen;
    LastRender = Clock::now();
    return true;
}

void SdlWindow::Show() {
    if (!IntoWindow) {
        SDL_RenderPresent(Renderer);
    } else if (!Updated.empty()) {
        SDL_UpdateWindowSurfaceRects(Window, Updated.data(), static_cast<int>(Updated.size()));
    }
}

void SdlWindow::Present(const Surface& picMain, const MenuState& menu) {
    const long long called = FrameLog ? Micros() : 0;
    if (menu.GotitleEnabled != Menu.GotitleEnabled || menu.ShadowChecked != Menu.ShadowChecked ||
        menu.CircleChecked != Menu.CircleChecked || menu.WallChecked != Menu.WallChecked)
        MenuBarFramesDue = MenuBarSettleFrames;
    Menu = menu;
    Shown = picMain.Pixels;
    PictureStale = true;
    PumpSdlEvents();  // the menu bar answers the mouse as it stands now
    Render();
    // Shown: the window system has the picture once the update has returned.
    if (FrameLog) std::fprintf(FrameLog, "present %lld %lld\n", called, Micros());
}

bool SdlWindow::ReadWindowPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    PumpSdlEvents();
    if (!Draw()) return false;
    bool ok = true;
    if (IntoWindow) {
        width = WindowPixels->w;
        height = WindowPixels->h;
        pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * width],
                        static_cast<const uint8_t*>(WindowPixels->pixels) + static_cast<ptrdiff_t>(y) * WindowPixels->pitch,
                        static_cast<size_t>(width) * 4);
    } else {
        SDL_GetRendererOutputSize(Renderer, &width, &height);
        pixels.assign(static_cast<size_t>(width) * height, 0);
        ok = SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                  width * static_cast<int>(sizeof(uint32_t))) == 0;
    }
    Show();
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return ok;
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
