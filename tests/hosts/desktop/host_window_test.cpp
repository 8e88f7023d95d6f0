// The real host: which physical keys the game's codes stand for, where the picture goes
// in the window, and (when a display is at hand) the window itself.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "game/match.h"
#include "game/match_loop.h"
#include "hosts/net/online_start.h"
#include "hosts/desktop/keymap.h"
#include "hosts/desktop/layout.h"
#include "hosts/desktop/settings.h"
#include "hosts/desktop/window.h"
#include "game/script.h"
#include "game/theatre_controls.h"
#include "game/theatre_runs.h"
#include "long_recording.h"
#include "support/test_support.h"

namespace {

// Layouts as SDL reports them, for the keys that matter here: a US layout, and others as
// the keys their labels move to.
struct LayoutChange {
    SDL_Scancode Key;
    SDL_Keycode Label;
};

LayoutLabels UsLayout() {
    LayoutLabels l{};
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_Z; ++sc) l[sc] = SDLK_a + (sc - SDL_SCANCODE_A);
    const LayoutChange others[] = {
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD}, {SDL_SCANCODE_SLASH, SDLK_SLASH},       {SDL_SCANCODE_COMMA, SDLK_COMMA},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE}, {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON},
        {SDL_SCANCODE_SPACE, SDLK_SPACE},   {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},     {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT},
        {SDL_SCANCODE_RETURN, SDLK_RETURN}, {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}, {SDL_SCANCODE_LEFT, SDLK_LEFT},
        {SDL_SCANCODE_UP, SDLK_UP},         {SDL_SCANCODE_RIGHT, SDLK_RIGHT},       {SDL_SCANCODE_DOWN, SDLK_DOWN},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}, {SDL_SCANCODE_KP_4, SDLK_KP_4},         {SDL_SCANCODE_F7, SDLK_F7},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET},
    };
    for (const LayoutChange& c : others) l[c.Key] = c.Label;
    return l;
}

LayoutLabels Layout(std::initializer_list<LayoutChange> changes) {
    LayoutLabels l = UsLayout();
    for (const LayoutChange& c : changes) l[c.Key] = c.Label;
    return l;
}

TEST(HostKeys, LettersGoByTheirLabelOtherKeysByPosition) {
    const LayoutLabels us = UsLayout();
    const LayoutLabels german = Layout({{SDL_SCANCODE_Y, SDLK_z}, {SDL_SCANCODE_Z, SDLK_y}, {SDL_SCANCODE_SLASH, SDLK_MINUS},
                                        {SDL_SCANCODE_APOSTROPHE, 0xE4}, {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS}});
    const LayoutLabels french = Layout({{SDL_SCANCODE_Q, SDLK_a}, {SDL_SCANCODE_A, SDLK_q}, {SDL_SCANCODE_W, SDLK_z},
                                        {SDL_SCANCODE_Z, SDLK_w}, {SDL_SCANCODE_PERIOD, SDLK_COLON},
                                        {SDL_SCANCODE_SLASH, SDLK_EXCLAIM}});
    // Dvorak moves z to where the US slash is; c and x land elsewhere too.
    const LayoutLabels dvorak = Layout({{SDL_SCANCODE_SLASH, SDLK_z}, {SDL_SCANCODE_I, SDLK_c}, {SDL_SCANCODE_B, SDLK_x},
                                        {SDL_SCANCODE_Z, SDLK_SEMICOLON}, {SDL_SCANCODE_C, SDLK_j}, {SDL_SCANCODE_X, SDLK_q},
                                        {SDL_SCANCODE_E, SDLK_PERIOD}, {SDL_SCANCODE_PERIOD, SDLK_v},
                                        {SDL_SCANCODE_LEFTBRACKET, SDLK_SLASH}});
    // No Latin letters at all: the letters stay where a US keyboard has them.
    const LayoutLabels russian = Layout({{SDL_SCANCODE_Z, 0x44F}, {SDL_SCANCODE_C, 0x441}, {SDL_SCANCODE_X, 0x447},
                                         {SDL_SCANCODE_PERIOD, 0x44E}, {SDL_SCANCODE_SLASH, SDLK_PERIOD}});
    struct Case {
        const char* Layout;
        const LayoutLabels& Labels;
        SDL_Scancode Key;
        uint8_t Vk;
    };
    const Case cases[] = {
        {"us", us, SDL_SCANCODE_Z, Vk::Z},
        {"us", us, SDL_SCANCODE_C, Vk::C},
        {"us", us, SDL_SCANCODE_X, Vk::X},
        {"us", us, SDL_SCANCODE_PERIOD, Vk::Period},
        {"us", us, SDL_SCANCODE_SLASH, Vk::Slash},
        {"us", us, SDL_SCANCODE_INTERNATIONAL1, Vk::Oem102},  // JIS: right of the slash
        {"us", us, SDL_SCANCODE_NONUSBACKSLASH, Vk::Oem102},  // ISO: left of Z
        {"us", us, SDL_SCANCODE_APOSTROPHE, Vk::Oem102},      // US keyboards have neither
        {"us", us, SDL_SCANCODE_SPACE, Vk::Space},
        {"us", us, SDL_SCANCODE_LSHIFT, Vk::Shift},
        {"us", us, SDL_SCANCODE_RSHIFT, Vk::Shift},
        {"us", us, SDL_SCANCODE_RETURN, Vk::Enter},
        {"us", us, SDL_SCANCODE_KP_ENTER, Vk::Enter},
        {"us", us, SDL_SCANCODE_LEFT, Vk::Left},
        {"us", us, SDL_SCANCODE_UP, Vk::Up},
        {"us", us, SDL_SCANCODE_RIGHT, Vk::Right},
        {"us", us, SDL_SCANCODE_DOWN, Vk::Down},
        {"us", us, SDL_SCANCODE_ESCAPE, Vk::Escape},
        {"us", us, SDL_SCANCODE_A, 0},
        {"us", us, SDL_SCANCODE_F7, 0},
        {"us", us, SDL_SCANCODE_INTERNATIONAL3, 0},  // the yen key by the backspace
        {"us", us, SDL_SCANCODE_BACKSLASH, 0},
        {"german", german, SDL_SCANCODE_Y, Vk::Z},  // labelled Z
        {"german", german, SDL_SCANCODE_Z, 0},      // labelled Y
        {"german", german, SDL_SCANCODE_C, Vk::C},
        {"german", german, SDL_SCANCODE_SLASH, Vk::Slash},  // labelled -, where the US slash is
        {"german", german, SDL_SCANCODE_APOSTROPHE, Vk::Oem102},
        {"german", german, SDL_SCANCODE_NONUSBACKSLASH, Vk::Oem102},
        {"french", french, SDL_SCANCODE_W, Vk::Z},
        {"french", french, SDL_SCANCODE_Z, 0},
        {"french", french, SDL_SCANCODE_X, Vk::X},
        {"french", french, SDL_SCANCODE_PERIOD, Vk::Period},  // labelled :
        {"french", french, SDL_SCANCODE_SLASH, Vk::Slash},    // labelled !
        {"dvorak", dvorak, SDL_SCANCODE_SLASH, Vk::Z},
        {"dvorak", dvorak, SDL_SCANCODE_I, Vk::C},
        {"dvorak", dvorak, SDL_SCANCODE_B, Vk::X},
        {"dvorak", dvorak, SDL_SCANCODE_Z, 0},
        {"dvorak", dvorak, SDL_SCANCODE_PERIOD, Vk::Period},  // by position, labelled v
        {"dvorak", dvorak, SDL_SCANCODE_E, 0},                // labelled . but not in its place
        {"russian", russian, SDL_SCANCODE_Z, Vk::Z},
        {"russian", russian, SDL_SCANCODE_C, Vk::C},
        {"russian", russian, SDL_SCANCODE_X, Vk::X},
        {"russian", russian, SDL_SCANCODE_PERIOD, Vk::Period},
        {"russian", russian, SDL_SCANCODE_SLASH, Vk::Slash},
    };
    for (const Case& c : cases) {
        const KeyMap map = BuildKeyMap(c.Labels);
        EXPECT_EQ(map[c.Key], c.Vk) << c.Layout << ": " << SDL_GetScancodeName(c.Key);
    }
}

TEST(HostKeys, BoundKeysReplaceOnlyTheirGameKeysDefaults) {
    const LayoutLabels german = Layout({{SDL_SCANCODE_Y, SDLK_z}, {SDL_SCANCODE_Z, SDLK_y}});
    KeyBindings b;
    b.Keys[Vk::Z] = {SDLK_y, SDLK_KP_4};  // by label: the German Y is where the US Z is
    b.Keys[Vk::Space] = {SDLK_RETURN};
    const KeyMap map = BuildKeyMap(german, b);
    struct Case {
        SDL_Scancode Key;
        uint8_t Vk;
    } cases[] = {
        {SDL_SCANCODE_Z, Vk::Z},      {SDL_SCANCODE_KP_4, Vk::Z},  {SDL_SCANCODE_Y, 0},
        {SDL_SCANCODE_RETURN, Vk::Space}, {SDL_SCANCODE_SPACE, 0}, {SDL_SCANCODE_KP_ENTER, Vk::Enter},
        {SDL_SCANCODE_C, Vk::C},      {SDL_SCANCODE_SLASH, Vk::Slash},
    };
    for (const Case& c : cases) EXPECT_EQ(map[c.Key], c.Vk) << SDL_GetScancodeName(c.Key);
}

TEST(HostLayout, RequestedScalesAreLoweredToWhatFitsTheScreen) {
    struct Case {
        int Requested, Width, Height, Decoration;
        int Scale;
        bool Message;
    };
    const Case cases[] = {
        {0, 1280, 800, 0, 3, false},    // the default: comfortable
        {3, 1280, 800, 40, 3, false},
        {4, 1280, 800, 0, 3, true},     // 866 pixels high on an 800-pixel screen
        {10, 1280, 800, 40, 3, true},   // the menu bar would be off the screen
        {4, 1920, 1080, 40, 4, false},
        {5, 1920, 1080, 40, 4, true},   // the bar grows with the picture: 1106 with a title bar
        {5, 1920, 1080, 0, 5, false},   // 1066 high without one
        {3, 640, 480, 40, 2, true},
        {16, 8000, 4000, 0, 16, false},
        {1, 200, 100, 0, 1, false},     // never below 1
    };
    for (const Case& c : cases) {
        std::string message;
        const int s = WindowScale(c.Requested, c.Width, c.Height, 22, c.Decoration, message);
        SCOPED_TRACE(::testing::Message() << "--scale " << c.Requested << " on " << c.Width << "x" << c.Height);
        EXPECT_EQ(s, c.Scale);
        EXPECT_EQ(!message.empty(), c.Message) << message;
        if (s > 1) {
            EXPECT_LE(300 * s, c.Width);
            EXPECT_LE(200 * s + 22 * MenuScaleFor(s) + c.Decoration, c.Height);
        }
    }
    std::string message;
    WindowScale(10, 1280, 800, 22, 40, message);
    EXPECT_EQ(message, "--scale 10 does not fit the screen (1280x800); using 3");
}

TEST(HostLayout, WindowsOpenWhollyOnTheScreen) {
    struct Case {
        int X, Y, Width, Height, WindowWidth, WindowHeight, Decoration;
        int ExpectedX, ExpectedY;
    };
    const Case cases[] = {
        {0, 0, 1280, 800, 900, 622, 0, 190, 89},
        {0, 0, 1280, 800, 900, 622, 40, 190, 40 + 69},
        {0, 0, 1280, 800, 1280, 822, 0, 0, 0},  // too tall: top left, never above
        {1920, 30, 1280, 770, 900, 622, 30, 1920 + 190, 30 + 30 + 59},  // a second screen, a panel above
    };
    for (const Case& c : cases) {
        const WindowPlace p = PlaceWindow(c.X, c.Y, c.Width, c.Height, c.WindowWidth, c.WindowHeight, c.Decoration);
        EXPECT_EQ(p.X, c.ExpectedX) << c.WindowWidth << "x" << c.WindowHeight << " on " << c.Width << "x" << c.Height;
        EXPECT_EQ(p.Y, c.ExpectedY) << c.WindowWidth << "x" << c.WindowHeight << " on " << c.Width << "x" << c.Height;
    }
}

TEST(HostLayout, DefaultScaleFitsTheDesktopComfortably) {
    struct Case {
        int Width, Height, Bar, Scale;
    };
    const Case cases[] = {
        {1280, 800, 22, 3},   // the Xvfb screen the pacing is measured on
        {1920, 1080, 22, 4},  // height decides
        {1366, 768, 22, 3},
        {3840, 2160, 22, 8},  // its bar at 6 would not leave room for 9
        {640, 480, 22, 1},
        {200, 100, 22, 1},  // never below 1
    };
    for (const Case& c : cases) {
        const int s = ChooseScale(c.Width, c.Height, c.Bar);
        EXPECT_EQ(s, c.Scale) << c.Width << "x" << c.Height;
        if (s > 1) {
            EXPECT_LE(300 * s, c.Width);
            EXPECT_LE(200 * s + c.Bar * MenuScaleFor(s), c.Height);
        }
    }
}

struct FitCase {
    int Width, Height, Bar;
    PictureRect Expected;
};

template <size_t N>
void ExpectFits(PictureRect (*fit)(int, int, int, int), const FitCase (&cases)[N]) {
    for (const FitCase& c : cases) {
        const PictureRect r = fit(c.Width, c.Height, c.Bar, SurfaceHeight);
        SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Height);
        EXPECT_EQ(r.Scale, c.Expected.Scale);
        EXPECT_EQ(r.X, c.Expected.X);
        EXPECT_EQ(r.Y, c.Expected.Y);
        EXPECT_EQ(r.Width, c.Expected.Width);
        EXPECT_EQ(r.Height, c.Expected.Height);
    }
}

// The bar grows with the picture: both fit, the picture centred below the bar.
TEST(HostLayout, PictureAndTheBarGrowTogether) {
    const FitCase cases[] = {
        {600, 422, 22, {0, 22, 600, 400, 2}},           // the window's own size at scale 2
        {900, 644, 22, {0, 44, 900, 600, 3}},           // at 3, the bar at 2
        {900, 643, 22, {150, 22 + 110, 600, 400, 2}},   // a pixel short: scale 2, centred
        {1200, 866, 22, {0, 66, 1200, 800, 4}},
        {250, 150, 22, {-25, 22, 300, 200, 1}},         // too small: scale 1, clipped
    };
    ExpectFits(FitPictureBelowScaledBar, cases);
}

TEST(HostLayout, PictureSitsBelowTheBarAtAWholeScaleAndIsLetterboxed) {
    const FitCase cases[] = {
        {900, 622, 22, {0, 22, 900, 600, 3}},      // the window's own size: fills it exactly
        {1280, 800, 22, {190, 22 + 89, 900, 600, 3}},  // centred below a bar
        {1280, 800, 0, {40, 0, 1200, 800, 4}},         // fullscreen: the bar lies over it
        {1366, 768, 0, {233, 84, 900, 600, 3}},
        {1920, 1080, 0, {210, 40, 1500, 1000, 5}},
        {1920, 1080, 22, {210, 22 + 29, 1500, 1000, 5}},
        {1000, 622, 22, {50, 22, 900, 600, 3}},    // one spare side: centred across
        {250, 150, 22, {-25, 22 - 36, 300, 200, 1}},  // too small: scale 1, centred and clipped
    };
    ExpectFits(FitPicture, cases);
}

// Window tests need an X display (scripts run them under Xvfb when it is installed).
class HostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        SKIP_OR_FAIL_WITHOUT(display && *display, "no DISPLAY (scripts/test starts Xvfb)");
        WindowOptions options;
        options.Scale = 2;
        std::string error;
        Window = OpenWindow(options, error);
        if (!Window) GTEST_SKIP() << "cannot open a window: " << error;
    }

    std::vector<InputEvent> Poll() {
        std::vector<InputEvent> out;
        Window->PollEvents(out);
        return out;
    }

    static void PushKey(SDL_Scancode sc, bool down, uint16_t mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);  // as the display's layout labels it
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    // n frames shown at the game's pace, so the window sees its keys at frames as in play.
    void PresentFrames(const Surface& picture, const MenuState& menu, int n) {
        for (int i = 0; i < n; ++i) {
            Window->Present(picture, menu);
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
        }
    }

    std::unique_ptr<WindowPlatform> Window;
};

std::string Describe(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) {
        switch (e.Type) {
            case InputEvent::Kind::KeyDown: s += "down " + std::to_string(e.Key) + "; "; break;
            case InputEvent::Kind::KeyUp: s += "up " + std::to_string(e.Key) + "; "; break;
            case InputEvent::Kind::Menu: s += "menu " + std::to_string(static_cast<int>(e.Item)) + "; "; break;
            case InputEvent::Kind::Close: s += "close; "; break;
            default: s += "other; "; break;
        }
    }
    return s;
}

TEST_F(HostWindow, ShowsThePictureScaledBelowTheMenuBarAndKeepsUpWithChanges) {
    EXPECT_EQ(Window->PictureScale(), 2);
    const int bar = Window->MenuBarHeight();
    EXPECT_GE(bar, 16);

    auto g = std::make_unique<Surface>();
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            g->Pixels[y * SurfaceWidth + x] = RGB(x % 256, y, (x * 7 + y * 3) % 256);
    MenuState menu;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    auto check = [&](const char* when) {
        ASSERT_TRUE(Window->ReadWindowPixels(pixels, width, height));
        ASSERT_EQ(width, 600);
        ASSERT_EQ(height, bar + 400);
        int wrong = 0;
        for (int y = 0; y < 400 && wrong < 5; ++y) {
            for (int x = 0; x < 600 && wrong < 5; ++x) {
                const Colour c = g->Pixels[(y / 2) * SurfaceWidth + x / 2];
                const uint32_t expected = static_cast<uint32_t>(RedOf(c)) << 16 | GreenOf(c) << 8 | BlueOf(c);
                const uint32_t got = pixels[static_cast<size_t>(bar + y) * width + x];
                if (got != expected) {
                    ADD_FAILURE() << when << ": window (" << x << ", " << bar + y << ") shows " << std::hex << got
                                  << ", expected " << expected;
                    ++wrong;
                }
            }
        }
    };
    Window->Present(*g, menu);
    check("first picture");
    // Small changes far apart, and one across a whole row: only changed parts are redrawn.
    g->Pixels[0] = RGB(1, 2, 3);
    g->Pixels[57 * SurfaceWidth + 299] = RGB(255, 0, 0);
    for (int x = 0; x < SurfaceWidth; ++x) g->Pixels[199 * SurfaceWidth + x] = Black;
    Window->Present(*g, menu);
    check("after small changes");
    Window->Present(*g, menu);
    check("unchanged");

    // The menu bar is drawn above the picture, in the light style, not in picture colours.
    int light = 0;
    for (int x = 0; x < width; ++x) light += (pixels[static_cast<size_t>(bar / 2) * width + x] & 0xFF) > 180;
    EXPECT_GT(light, width / 2);
}

TEST_F(HostWindow, KeysShortcutsAndTheCloseRequestBecomeGameEvents) {
    Poll();
    PushKey(SDL_SCANCODE_Z, true);
    PushKey(SDL_SCANCODE_Z, true, KMOD_NONE, true);  // auto-repeat: not a new press
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_RSHIFT, true);
    PushKey(SDL_SCANCODE_LSHIFT, false);  // the other shift is still down
    PushKey(SDL_SCANCODE_APOSTROPHE, true);
    PushKey(SDL_SCANCODE_A, true);  // not a game key
    PushKey(SDL_SCANCODE_F7, true);
    PushKey(SDL_SCANCODE_Q, true, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_Q, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_Z, false);
    EXPECT_EQ(Describe(Poll()), "down 90; down 16; down 226; menu 0; menu 1; up 90; ");

    // Focus lost: whatever is still down comes up, so no key sticks.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    // and a match in it pauses (menu 5), as a request the game records.
    EXPECT_EQ(Describe(Poll()), "up 16; up 226; menu 5; ");
    PushKey(SDL_SCANCODE_RSHIFT, false);  // its release arrives later: nothing more
    EXPECT_EQ(Describe(Poll()), "");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_PushEvent(&quit);
    EXPECT_EQ(Describe(Poll()), "close; ");
}

TEST_F(HostWindow, MenusAnswerTheMouseAndKeepTheKeysFromTheGame) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && *session) GTEST_SKIP() << "a desktop session: the user's pointer is left alone";
    SDL_Window* native = nullptr;
    for (Uint32 id = 1; id < 1000 && !native; ++id) native = SDL_GetWindowFromID(id);
    ASSERT_NE(native, nullptr);
    auto picture = std::make_unique<Surface>();
    MenuState menu;
    menu.ShadowChecked = true;
    auto frames = [&](int n) { PresentFrames(*picture, menu, n); };
    auto moveTo = [&](int x, int y) {
        SDL_WarpMouseInWindow(native, x, y);
        for (int i = 0; i < 30 && SDL_GetMouseFocus() != native; ++i) frames(1);
        frames(2);
    };
    auto click = [&] {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        frames(1);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        frames(2);
    };
    frames(2);
    Poll();
    const int bar = Window->MenuBarHeight();
    const int ui = MenuScaleFor(Window->PictureScale());
    moveTo(90 * ui, bar / 2);  // "描画設定", right of "ゲーム"
    if (SDL_GetMouseFocus() != native) GTEST_SKIP() << "the display does not move the pointer";
    click();
    PushKey(SDL_SCANCODE_Z, true);  // the dropped-down menu has the keyboard
    PushKey(SDL_SCANCODE_Z, false);
    moveTo(90 * ui, bar + 12 * ui);  // its first item, "残像"
    click();
    EXPECT_EQ(Describe(Poll()), "menu 2; ");
}

TEST_F(HostWindow, IdleWaitsOutTheClockButReturnsEarlyForEvents) {
    Poll();
    uint32_t before = Window->ReadClock();
    Window->Idle(30);
    uint32_t after = Window->ReadClock();
    EXPECT_GE(after - before, 30u);
    EXPECT_LT(after - before, 1000u);

    // A key pressed during a long pause ends the idle at once; the game handles it and waits on.
    std::thread presser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PushKey(SDL_SCANCODE_X, true);
    });
    before = Window->ReadClock();
    Window->Idle(1500);
    after = Window->ReadClock();
    presser.join();
    EXPECT_LT(after - before, 1000u);
    EXPECT_EQ(Describe(Poll()), "down 88; ");
}

TEST_F(HostWindow, KeyboardOpensTheMenusWhichHoldTheGameUntilEscClosesThem) {
    auto picture = std::make_unique<Surface>();
    const MenuState menu;
    auto frames = [&](int n) { PresentFrames(*picture, menu, n); };
    frames(2);
    Poll();
    for (SDL_Scancode opener : {SDL_SCANCODE_F10, SDL_SCANCODE_LALT}) {
        SCOPED_TRACE(SDL_GetScancodeName(opener));
        PushKey(opener, true);
        PushKey(opener, false);
        frames(3);
        // Held: the game's clock stands, and its keys stay with the menu.
        const uint32_t opened = Window->ReadClock();
        PushKey(SDL_SCANCODE_Z, true);
        PushKey(SDL_SCANCODE_Z, false);
        frames(6);
        EXPECT_LT(Window->ReadClock() - opened, 5u) << "the clock ran on behind an open menu";
        EXPECT_EQ(Describe(Poll()), "");
        PushKey(SDL_SCANCODE_ESCAPE, true);  // closes the menu; the game never sees it
        PushKey(SDL_SCANCODE_ESCAPE, false);
        frames(3);
        const uint32_t closed = Window->ReadClock();
        frames(6);
        EXPECT_GE(Window->ReadClock() - closed, 60u) << "the clock goes on once the menu is closed";
        PushKey(SDL_SCANCODE_Z, true);
        PushKey(SDL_SCANCODE_Z, false);
        EXPECT_EQ(Describe(Poll()), "down 90; up 90; ");
    }
    // Alt used with another key is a chord, not the menus.
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_X, true);
    PushKey(SDL_SCANCODE_X, false);
    PushKey(SDL_SCANCODE_LALT, false);
    frames(3);
    const uint32_t before = Window->ReadClock();
    frames(4);
    EXPECT_GE(Window->ReadClock() - before, 40u);
    EXPECT_EQ(Describe(Poll()), "down 88; up 88; ");
}

// Quitting while a menu is dropped down: the menu must not hold the game, or the quit with it.
TEST_F(HostWindow, AQuitClosesTheMenusSoTheGameGoesOnToQuit) {
    auto picture = std::make_unique<Surface>();
    const MenuState menu;
    auto frames = [&](int n) { PresentFrames(*picture, menu, n); };
    struct Case {
        const char* Name;
        std::function<void()> Quit;
        std::string Event;
    } cases[] = {
        {"Ctrl+Q", [] { PushKey(SDL_SCANCODE_Q, true, KMOD_LCTRL); PushKey(SDL_SCANCODE_Q, false, KMOD_LCTRL); }, "menu 1; "},
        {"the window's close", [] { SDL_Event quit{}; quit.type = SDL_QUIT; SDL_PushEvent(&quit); }, "close; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        frames(2);
        Poll();
        PushKey(SDL_SCANCODE_F10, true);
        PushKey(SDL_SCANCODE_F10, false);
        frames(3);
        const uint32_t opened = Window->ReadClock();
        frames(3);
        ASSERT_LT(Window->ReadClock() - opened, 5u) << "the menu holds the game";
        c.Quit();
        EXPECT_EQ(Describe(Poll()), c.Event);
        frames(3);
        const uint32_t quit = Window->ReadClock();
        frames(6);
        EXPECT_GE(Window->ReadClock() - quit, 60u) << "the game stays held, and never gets to quit";
    }
}

// Under the test display no window manager runs: the window covers the screen itself.
TEST_F(HostWindow, FullscreenFillsTheScreenAtAWholeScaleAndLeavingRestoresTheWindow) {
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    auto picture = std::make_unique<Surface>();
    picture->Pixels.fill(RGB(10, 200, 30));
    const MenuState menu;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    auto settle = [&] {
        for (int i = 0; i < 10; ++i) {
            Window->Present(*picture, menu);
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
        }
        ASSERT_TRUE(Window->ReadWindowPixels(pixels, width, height));
    };
    settle();
    const int windowedWidth = width, windowedHeight = height;
    PushKey(SDL_SCANCODE_F11, true);
    PushKey(SDL_SCANCODE_F11, false);
    settle();
    EXPECT_EQ(width, screen.w);
    EXPECT_EQ(height, screen.h);
    const PictureRect r = FitPicture(screen.w, screen.h, 0);
    EXPECT_EQ(Window->PictureScale(), r.Scale);
    const uint32_t green = 0x0AC81E;
    // The bar hides (the pointer is not at the top): the picture reaches the top rows.
    EXPECT_EQ(pixels[static_cast<size_t>(r.Y + 2) * width + r.X + r.Width / 2], green);
    EXPECT_EQ(pixels[static_cast<size_t>(r.Y + r.Height - 1) * width + r.X + r.Width - 1], green);
    if (r.X > 0) {
        EXPECT_EQ(pixels[static_cast<size_t>(height / 2) * width], 0u) << "letterboxed in black";
    }
    PushKey(SDL_SCANCODE_F11, true);
    PushKey(SDL_SCANCODE_F11, false);
    settle();
    EXPECT_EQ(width, windowedWidth);
    EXPECT_EQ(height, windowedHeight);
    EXPECT_EQ(Window->PictureScale(), 2);
}

TEST_F(HostWindow, SavedSettingsReachTheGameAsClicksAndChangesAreKept) {
    Window.reset();  // one window at a time: this one reads a settings file
    const std::string path = MakeTempDir("window-settings") + "/korrivanround/settings";
    {
        Settings s;
        s.Shadow = false;
        s.Keys.Keys[Vk::Z] = {SDLK_a};
        std::string why;
        ASSERT_TRUE(SaveSettings(path, s, why)) << why;
    }
    WindowOptions options;
    options.Scale = 2;
    options.SettingsPath = path;
    std::string error;
    Window = OpenWindow(options, error);
    ASSERT_NE(Window, nullptr) << error;
    auto picture = std::make_unique<Surface>();
    MenuState menu;  // as the game starts: every switch on
    Window->Present(*picture, menu);
    EXPECT_EQ(Describe(Poll()), "menu 2; ") << "the saved afterimage switch, as a click";
    menu.ShadowChecked = false;  // the game took it
    Window->Present(*picture, menu);
    PushKey(SDL_SCANCODE_A, true);  // bound to player 1's left
    PushKey(SDL_SCANCODE_Z, true);  // no longer
    EXPECT_EQ(Describe(Poll()), "down 90; ");
    std::string message;
    EXPECT_FALSE(LoadSettings(path, message).Shadow);
    menu.CircleChecked = false;  // the player switched the rings off
    Window->Present(*picture, menu);
    const Settings kept = LoadSettings(path, message);
    EXPECT_EQ(message, "");
    EXPECT_FALSE(kept.Shadow);
    EXPECT_FALSE(kept.Circle);
    EXPECT_TRUE(kept.Wall);
    EXPECT_EQ(kept.Scale, 2);
    EXPECT_EQ(kept.Keys.Keys[Vk::Z], std::vector<SDL_Keycode>{SDLK_a});
}

TEST_F(HostWindow, HelpShowsOverThePictureHoldsTheGameAndAnyKeyClosesIt) {
    auto picture = std::make_unique<Surface>();
    picture->Pixels.fill(RGB(10, 200, 30));
    const MenuState menu;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    auto frames = [&](int n) { PresentFrames(*picture, menu, n); };
    auto greenShare = [&] {
        EXPECT_TRUE(Window->ReadWindowPixels(pixels, width, height));
        size_t green = 0;
        for (uint32_t p : pixels) green += p == 0x0AC81E;
        return static_cast<double>(green) / static_cast<double>(pixels.size());
    };
    frames(2);
    Poll();
    const double before = greenShare();
    PushKey(SDL_SCANCODE_F1, true);
    PushKey(SDL_SCANCODE_F1, false);
    frames(3);
    EXPECT_LT(greenShare(), before - 0.2) << "the help covers much of the picture";
    const uint32_t shown = Window->ReadClock();
    frames(5);
    EXPECT_LT(Window->ReadClock() - shown, 5u) << "the game waits under the help";
    PushKey(SDL_SCANCODE_X, true);  // closes the help, and is not the game's
    PushKey(SDL_SCANCODE_X, false);
    frames(3);
    EXPECT_EQ(Describe(Poll()), "");
    EXPECT_NEAR(greenShare(), before, 0.01);
    PushKey(SDL_SCANCODE_X, true);
    EXPECT_EQ(Describe(Poll()), "down 88; ");
}

// A real match in the window: the window losing the focus pauses it, and the recording
// holds the pause as the game's own input.
TEST_F(HostWindow, AMatchPausesWhenTheWindowLosesTheFocusAndTheRecordingHoldsIt) {
    HeadlessGame game;
    SetSingleGameSettings(game.G());
    game.W().Host.Os = Window.get();
    const std::string dir = MakeTempDir("focus");
    game.W().Host.OutFolder = dir;
    std::string error;
    ASSERT_TRUE(ParseScript("30 state before.json\n150 state after.json\n151 close\n", game.Events, error)) << error;
    game.W().Host.Playback = &game.Events;
    ScriptRecorder recorder;
    ASSERT_TRUE(OpenRecorder(recorder, dir + "/recorded.txt", error)) << error;
    game.W().Host.Recorder = &recorder;
    std::thread away([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // about wait 70
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&focus);
    });
    RunMatch(game.G(), game.W());
    away.join();
    ASSERT_TRUE(CloseRecorder(recorder));
    auto read = [&](const std::string& name) {
        std::ifstream in(dir + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(read("before.json").find("\"Screen\":\"Match\""), std::string::npos);
    EXPECT_NE(read("after.json").find("\"Screen\":\"Paused\""), std::string::npos) << "the match ran on";
    EXPECT_NE(read("recorded.txt").find(" menu pause"), std::string::npos) << read("recorded.txt");
}

// Keys from the display as a player's would come (xdotool), each held over a few frames: the
// menu bar sees a key only while it is down at a frame, and takes one held long as repeated.
void PressKeys(const std::string& keys) {
    std::string command = "xdotool";
    for (size_t from = 0; from < keys.size();) {
        const size_t end = std::min(keys.find(' ', from), keys.size());
        const std::string key = keys.substr(from, end - from);
        command += " keydown " + key + " sleep 0.06 keyup " + key + " sleep 0.12";
        from = end + 1;
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Waits for the step before, a few seconds at most; `stuck` once one did not come.
bool AwaitStep(std::atomic<bool>& stuck, const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done()) stuck = true;
    return !stuck;
}

// The window's dialog as the sessions use it, with what each step did noted for the player.
struct NotedDialog : SessionDialog {
    SessionDialog& Window;
    std::atomic<int> Taken{0}, Ended{0}, Told{0};
    std::atomic<bool> Waiting{false};  // the latest attempt waits for a player
    std::atomic<int> Port{-1};         // as the latest request asked
    explicit NotedDialog(SessionDialog& window) : Window(window) {}
    bool TakeOnlineRequest(OnlineOptions& asked) override {
        if (!Window.TakeOnlineRequest(asked)) return false;
        Port = asked.Host ? asked.Port : -1;
        ++Taken;
        return true;
    }
    void FollowOnlineSession(OnlineStatus* status, bool failed) override {
        Window.FollowOnlineSession(status, failed);
        if (!status) {
            Waiting = false;
            Told += failed;
            ++Ended;
            return;
        }
        // The window's own refresh, and a note once the host waits for a player.
        status->Refresh = [refresh = status->Refresh, status, this] {
            refresh();
            if (status->Phase.rfind("waiting for a player on UDP port ", 0) == 0) Waiting = true;
        };
    }
    void HoldGameWithMenus(bool hold) override { Window.HoldGameWithMenus(hold); }
    bool CloseRequested() const override { return Window.CloseRequested(); }
};

// Makes a fresh game into g and w for each attempt, its scores and outputs in dir.
std::function<void()> FreshGames(WindowPlatform* window, std::unique_ptr<GameState>& g, std::unique_ptr<Form1>& w,
                                 const std::string& dir) {
    return [window, &g, &w, dir] {
        g = std::make_unique<GameState>();
        w = std::make_unique<Form1>();
        InitForm(*w, window, nullptr);
        w->Host.Scores.Path = dir + "/hiscr.hsc";
        w->Host.OutFolder = dir;
    };
}

// From the title: the Game menu, to its last item (End) and up one to the online item; Space
// opens it. End twice: the first press may only wake the menu's keyboard navigation. The port
// field has the keyboard, its text all chosen: 0 (any free port) replaces it, and Enter starts.
// Keys typed as the dialog opens can be lost while the display turns text input on: typed
// again until the host waits, for a few seconds at most.
void HostFromTheDialog(const NotedDialog& dialog) {
    PressKeys("F10 End End Up space");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (int i = 0; i < 10 && !dialog.Waiting; ++i) {
        PressKeys("0");
        PressKeys("Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

// Ctrl+Q as a player quits; the window's own quit when a step did not come, so the game ends.
void QuitTheGame(bool stuck) {
    if (!stuck) return PressKeys("ctrl+q");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Worked from the keyboard as a player can: the Game menu's online item opens the dialog,
// Start hosts on any free port, Esc gives up the wait; a fresh game then waits at the title,
// where the item starts the next attempt. Each step waits for the one before, a few seconds at most.
TEST_F(HostWindow, TheOnlineDialogHostsCancelsAndStartsAgainFromTheTitle) {
    NotedDialog dialog(*Window);
    std::unique_ptr<GameState> g;
    std::unique_ptr<Form1> w;
    const auto setUp = FreshGames(Window.get(), g, w, MakeTempDir("window-online"));
    // The keys come from the display as a player's would, text input included.
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    std::atomic<bool> stuck{false};
    std::thread player([&] {
        auto await = [&](const std::function<bool()>& done) { return AwaitStep(stuck, done); };
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the game settles at its title
        for (int attempt = 1; attempt <= 2; ++attempt) {
            HostFromTheDialog(dialog);
            if (!await([&] { return dialog.Waiting.load(); })) break;
            PressKeys("Escape");
            if (!await([&] { return dialog.Ended == attempt; })) break;
        }
        QuitTheGame(stuck);
    });
    setUp();
    RunGame(*g, *w, StartUp(*g, *w, StartOptions{}));
    PlayDialogSessions(dialog, g, w, setUp);
    player.join();
    EXPECT_FALSE(stuck) << "attempt " << dialog.Taken << " did not get on: requests " << dialog.Taken << ", ended " << dialog.Ended;
    EXPECT_EQ(dialog.Taken, 2);
    EXPECT_EQ(dialog.Port, 0);
    EXPECT_EQ(dialog.Ended, 2);
    EXPECT_EQ(dialog.Told, 0) << "a cancel is no failure";
    EXPECT_FALSE(Window->CloseRequested());
}

// A window started with --host 0: its wait shows in the dialog until Esc gives it up, as one
// from the dialog does; a fresh game then waits at the title, where the online item starts the next.
TEST_F(HostWindow, ACommandLineHostWaitsInTheDialogAndTheItemStartsTheNextFromTheTitle) {
    NotedDialog dialog(*Window);
    std::unique_ptr<GameState> g;
    std::unique_ptr<Form1> w;
    const auto setUp = FreshGames(Window.get(), g, w, MakeTempDir("window-command-line"));
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    std::atomic<bool> stuck{false}, gaveUpAlone{false};
    std::thread player([&] {
        auto press = PressKeys;
        auto await = [&](const std::function<bool()>& done) { return AwaitStep(stuck, done); };
        if (await([&] { return dialog.Waiting.load(); })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            gaveUpAlone = dialog.Ended > 0;
            press("Escape");
        }
        if (!stuck && await([&] { return dialog.Ended == 1; })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the fresh game settles at its title
            HostFromTheDialog(dialog);
            if (await([&] { return dialog.Waiting.load(); })) press("Escape");
            await([&] { return dialog.Ended == 2; });
        }
        QuitTheGame(stuck);
    });
    setUp();
    OnlineOptions host;
    host.Wanted = host.Host = true;
    bool written = false;
    EXPECT_EQ(PlayWindowSessions(dialog, host, StartOptions{}, g, w, setUp, written), 0);
    player.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(gaveUpAlone) << "the command line's wait ended before the player gave it up";
    EXPECT_FALSE(stuck) << "requests " << dialog.Taken << ", ended " << dialog.Ended;
    EXPECT_EQ(dialog.Taken, 1) << "the online item after the command line's session";
    EXPECT_EQ(dialog.Ended, 2);
    EXPECT_EQ(dialog.Told, 0) << "a cancel is no failure";
    EXPECT_FALSE(Window->CloseRequested());
}

// The menu bar from the keyboard as a desktop's works, each way typed at the display:
// F10 or Alt opens the first menu with its first enabled entry chosen, wherever the pointer
// rests; the arrows move and go to the next menu; Enter, keypad Enter and Space choose.
TEST_F(HostWindow, TheMenusWorkFromTheKeyboardWhereverThePointerIs) {
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    SDL_Window* native = nullptr;
    for (Uint32 id = 1; id < 1000 && !native; ++id) native = SDL_GetWindowFromID(id);
    ASSERT_NE(native, nullptr);
    auto picture = std::make_unique<Surface>();
    MenuState menu;
    menu.GotitleEnabled = true;
    PresentFrames(*picture, menu, 5);
    Poll();
    // Typed while the window shows frames at the game's pace; the events it gave the game.
    auto typed = [&](const std::string& keys) {
        std::atomic<bool> done{false};
        std::thread player([&] {
            PressKeys(keys);
            done = true;
        });
        std::string events;
        for (int i = 0; i < 400 && !done; ++i) {
            PresentFrames(*picture, menu, 1);
            events += Describe(Poll());
        }
        player.join();
        PresentFrames(*picture, menu, 5);
        return events + Describe(Poll());
    };
    struct Case {
        const char* Keys;
        const char* Events;
    };
    const Case cases[] = {
        {"F10 Return", "menu 0; "},                 // タイトルへ戻る, the first entry
        {"F10 KP_Enter", "menu 0; "},
        {"F10 space", "menu 0; "},
        {"alt space", "menu 0; "},
        {"F10 Right Down space", "menu 3; "},       // 描画設定, down to 衝撃円
        {"F10 Right Right Return", "menu 0; "},     // round the end, back to ゲーム
        {"F10 Right Left End space", "menu 1; "},   // back, to its last entry 終了
        {"F10 Down Up Return", "menu 0; "},
        {"F10 Escape", ""},
        {"F10 F10", ""},
        {"F10 Right Escape z", "down 90; up 90; "},  // closed: the keys are the game's again
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.Keys), c.Events) << c.Keys;

    // The pointer resting on 描画設定 changes nothing, and once it has moved neither.
    const int bar = Window->MenuBarHeight();
    SDL_WarpMouseInWindow(native, 90, bar / 2);
    PresentFrames(*picture, menu, 5);
    EXPECT_EQ(typed("F10 space"), "menu 0; ") << "with the pointer on the second menu";
    SDL_WarpMouseInWindow(native, 200, bar + 100);
    PresentFrames(*picture, menu, 5);
    EXPECT_EQ(typed("F10 Down Down Down Down Down Down Down Down space"), "menu 1; ") << "after the pointer moved";
}

// The theatre worked from the keyboard as a player would: it plays, Space pauses, End, Home,
// the arrows and PageDown go where they say, and the strip shows under the picture.
TEST_F(HostWindow, TheTheatreAnswersItsKeysWithItsStripUnderThePicture) {
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    struct NotedControls : TheatreControls {
        std::atomic<uint32_t> Latest{0};
        std::atomic<bool> WasPlaying{false};
        uint32_t Look(const TheatreView& v) override {
            Latest = v.Wait;
            WasPlaying = Playing;
            return TheatreControls::Look(v);
        }
    } controls;
    controls.Screen = Window.get();
    controls.Strip->Glyphs = &TestGlyphs();
    Script recording;
    std::string error;
    ASSERT_TRUE(ParseScript(MakeLongRecording(3000, 7), recording, error)) << error;
    Theatre t;
    t.Recording = &recording;
    t.Glyphs = &TestGlyphs();
    t.Viewer = &controls;
    std::atomic<bool> stuck{false};
    std::vector<std::string> missed;
    std::thread player([&] {
        auto at = [&](const char* keys, uint32_t wait) {
            PressKeys(keys);
            if (!AwaitStep(stuck, [&] { return controls.Latest == wait; }))
                missed.push_back(std::string(keys) + ": at " + std::to_string(controls.Latest.load()) + ", not " +
                                 std::to_string(wait));
            stuck = false;
        };
        AwaitStep(stuck, [&] { return controls.Latest > 20; });  // it plays at once
        PressKeys("space");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const uint32_t paused = controls.Latest;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (controls.Latest != paused) missed.push_back("Space did not pause");
        at("End", 3000);
        at("Home", 1);
        at("Right Right", 3);
        at("Left", 2);
        at("Next", 2 + TheatreJumpWaits);
        at("Prior", 2);
        PressKeys("5 space");
        AwaitStep(stuck, [&] { return controls.Latest > 200; });
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    RunTheatre(t);
    player.join();
    for (const std::string& m : missed) ADD_FAILURE() << m;
    EXPECT_EQ(controls.Speed, 4) << "5 is four times the pace";
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(Window->ReadWindowPixels(pixels, width, height));
    const int scale = Window->PictureScale();
    EXPECT_EQ(height, Window->MenuBarHeight() + (SurfaceHeight + TheatreStripRows) * scale) << "the strip below the picture";
    Window->EndTheatre();
    ASSERT_TRUE(Window->ReadWindowPixels(pixels, width, height));
    EXPECT_EQ(height, Window->MenuBarHeight() + SurfaceHeight * scale) << "and gone again";
}

// Typed at the display while the window shows frames; `until` ends the frames early.
void TypeWhileShowing(WindowPlatform& window, const std::function<void()>& player,
                             const std::function<bool()>& until = [] { return false; }) {

    auto picture = std::make_unique<Surface>();
    MenuState menu;
    std::atomic<bool> done{false};
    std::thread typing([&] {
        player();
        done = true;
    });
    for (int i = 0; i < 600 && !done && !until(); ++i) {
        window.Present(*picture, menu);
        std::this_thread::sleep_for(std::chrono::milliseconds(17));
    }
    typing.join();
    for (int i = 0; i < 5; ++i) window.Present(*picture, menu);
}

// A rejected port leaves the keyboard in the field: the mended entry starts at once.
TEST_F(HostWindow, TheOnlineDialogKeepsTheKeyboardInItsFieldAfterARejectedEntry) {
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    OnlineOptions asked;
    bool taken = false;
    TypeWhileShowing(*Window, [] {
        PressKeys("F10 End Up space");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        PressKeys("9 9 9 9 9 Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PressKeys("0 Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }, [&] { return taken = taken || Window->TakeOnlineRequest(asked); });
    EXPECT_TRUE(taken || Window->TakeOnlineRequest(asked)) << "the mended entry did not start";
    EXPECT_TRUE(asked.Host);
    EXPECT_EQ(asked.Port, 0);
}

// A notice shows over the menu bar's row, in its own colour, and the picture below it stays
// exact; a message from start-up (a damaged settings line) reaches the window too.
TEST_F(HostWindow, NoticesShowOverTheBarsRowAndLeaveThePictureExact) {
    auto g = std::make_unique<Surface>();
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x) g->Pixels[y * SurfaceWidth + x] = RGB(x % 256, y, (x * 7 + y * 3) % 256);
    MenuState menu;
    auto noticeInk = [&](WindowPlatform& window, bool& exact) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        for (int i = 0; i < 5; ++i) window.Present(*g, menu);
        EXPECT_TRUE(window.ReadWindowPixels(pixels, width, height));
        const int bar = window.MenuBarHeight(), scale = window.PictureScale();
        int ink = 0;
        for (int y = 0; y < bar; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                ink += (p >> 16 & 0xFF) > 110 && (p >> 8 & 0xFF) < 90 && (p & 0xFF) < 90;
            }
        exact = true;
        for (int y = 0; y < SurfaceHeight * scale && exact; ++y)
            for (int x = 0; x < SurfaceWidth * scale && exact; ++x) {
                const Colour c = g->Pixels[(y / scale) * SurfaceWidth + x / scale];
                const uint32_t want = static_cast<uint32_t>(RedOf(c)) << 16 | GreenOf(c) << 8 | BlueOf(c);
                exact = pixels[static_cast<size_t>(bar + y) * width + x] == want;
            }
        return ink;
    };
    // Without sound: a machine without an audio device would tell that first.
    WindowOptions options;
    options.Scale = 2;
    options.Mute = true;
    std::string error;
    Window.reset();
    Window = OpenWindow(options, error);
    ASSERT_NE(Window, nullptr) << error;
    bool exact = false;
    EXPECT_EQ(noticeInk(*Window, exact), 0) << "no notice yet";
    Window->ShowNotice(NoticeText{"a message for the player", ""});
    EXPECT_GT(noticeInk(*Window, exact), 20) << "the notice shows in the bar's row";
    EXPECT_TRUE(exact) << "the picture under the bar is untouched";

    const std::string dir = MakeTempDir("notice-settings");
    std::ofstream(dir + "/settings") << "shadow = perhaps\n";
    Window.reset();
    options.SettingsPath = dir + "/settings";
    Window = OpenWindow(options, error);
    ASSERT_NE(Window, nullptr) << error;
    EXPECT_GT(noticeInk(*Window, exact), 20) << "the damaged line is told in the window";
    EXPECT_TRUE(exact);

    // The game's own messages too: a score file that cannot be read.
    Window.reset();
    options.SettingsPath.clear();
    Window = OpenWindow(options, error);
    ASSERT_NE(Window, nullptr) << error;
    EXPECT_EQ(noticeInk(*Window, exact), 0);
    HeadlessGame game;
    game.W().Host.Os = Window.get();
    game.W().Host.Scores.Path = dir;  // a folder
    StartUp(game.G(), game.W(), StartOptions{});
    EXPECT_GT(noticeInk(*Window, exact), 20) << "the unreadable score file is told in the window";
}

// The volume and the language chosen from the keyboard are kept in the settings.
TEST_F(HostWindow, TheVolumeAndTheLanguageAreChosenInTheMenuAndKept) {
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    const std::string dir = MakeTempDir("volume-language");
    Window.reset();
    WindowOptions options;
    options.Scale = 2;
    options.SettingsPath = dir + "/settings";
    std::string error;
    Window = OpenWindow(options, error);
    ASSERT_NE(Window, nullptr) << error;
    auto read = [&] {
        std::ifstream in(options.SettingsPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // ゲーム: タイトルへ戻る (disabled on the title), 効果音 > オフ, 25%, ...; 言語 > 日本語, English.
    TypeWhileShowing(*Window, [] { PressKeys("F10 Right Down Return"); });
    EXPECT_NE(read().find("volume = 25\n"), std::string::npos) << read();
    TypeWhileShowing(*Window, [] { PressKeys("F10 Down Right End space"); });
    EXPECT_NE(read().find("language = en\n"), std::string::npos) << read();
    TypeWhileShowing(*Window, [] { PressKeys("F10 Right Home Escape Escape"); });
    EXPECT_NE(read().find("volume = 25\n"), std::string::npos) << "Esc leaves the volume as it was";
}

// The menu bar is drawn at the picture's scale, from fonts made at that size.
TEST_F(HostWindow, TheMenuBarTakesThePicturesScale) {
    const int atTwo = Window->MenuBarHeight();
    ASSERT_EQ(Window->PictureScale(), 2);
    Window.reset();
    WindowOptions options;
    options.Scale = 3;
    std::string error;
    Window = OpenWindow(options, error);
    ASSERT_NE(Window, nullptr) << error;
    auto picture = std::make_unique<Surface>();
    PresentFrames(*picture, MenuState{}, 3);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(Window->ReadWindowPixels(pixels, width, height));
    EXPECT_EQ(Window->PictureScale(), 3);
    EXPECT_EQ(Window->MenuBarHeight(), atTwo * 2) << "the bar at 2 beside a picture at 3";
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, Window->MenuBarHeight() + 600);
}

// Every label of the dialogs shows whole: each is at least as wide as what it holds.
TEST_F(HostWindow, TheDialogsAreAsWideAsTheirTexts) {
    SKIP_OR_FAIL_WITHOUT(HaveCommand("xdotool"), "no xdotool");
    struct Case {
        const char* Keys;  // from the title, where タイトルへ戻る is disabled
        Caption Title;
    };
    const Case cases[] = {
        {"F10 Down Down Down Down space", Caption::KeysTitle},
        {"F1", Caption::HelpTitle},
    };
    for (const Case& c : cases) {
        TypeWhileShowing(*Window, [&] { PressKeys(c.Keys); });
        const ImGuiWindow* dialog = ImGui::FindWindowByName(CaptionOf(c.Title, Language::Japanese));
        ASSERT_NE(dialog, nullptr) << c.Keys;
        EXPECT_TRUE(dialog->Active) << c.Keys;
        EXPECT_GE(dialog->Size.x + 1, dialog->ContentSizeIdeal.x + 2 * dialog->WindowPadding.x) << c.Keys;
        TypeWhileShowing(*Window, [] { PressKeys("Escape"); });
    }
}

TEST(HostWindowless, NoDisplayGivesAClearError) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    const char* savedWayland = std::getenv("WAYLAND_DISPLAY");
    const std::string wayland = savedWayland ? savedWayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    std::unique_ptr<Platform> window = CreateWindowPlatform(WindowOptions{}, error);
    if (saved) setenv("DISPLAY", display.c_str(), 1);
    if (savedWayland) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

}  // namespace
