// Game pads in the real host: which controller buttons the game reads, the stick's
// thresholds, which pad is which player, and what reaches the game when pads come and go.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "game/flow_helpers.h"
#include "hosts/desktop/pads.h"
#include "hosts/desktop/window.h"

namespace {

const char* ButtonName(PadButton b) {
    constexpr const char* names[] = {"left", "right", "up", "down", "stickleft", "stickright",
                                     "south", "east", "back", "start", "lb", "rb"};
    return b < PadButton::Count ? names[static_cast<size_t>(b)] : "?";
}

// "p1 connect; p2 down south; " and so on; keys and menu items as the window tests write them.
std::string Describe(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) {
        const std::string pad = std::string("p").append(std::to_string(e.Pad + 1)).append(" ");
        switch (e.Type) {
            case InputEvent::Kind::PadConnect: s += pad + "connect; "; break;
            case InputEvent::Kind::PadDisconnect: s += pad + "disconnect; "; break;
            case InputEvent::Kind::PadDown: s += pad + "down " + ButtonName(e.Button) + "; "; break;
            case InputEvent::Kind::PadUp: s += pad + "up " + ButtonName(e.Button) + "; "; break;
            case InputEvent::Kind::KeyDown: s += "key down " + std::to_string(e.Key) + "; "; break;
            case InputEvent::Kind::KeyUp: s += "key up " + std::to_string(e.Key) + "; "; break;
            default: s += "other; "; break;
        }
    }
    return s;
}

TEST(HostPads, ControllerButtonsMapToTheGamesPadButtons) {
    struct Case {
        SDL_GameControllerButton Button;
        PadButton Expected;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::Left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::Right},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::Up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::Down},
        {SDL_CONTROLLER_BUTTON_A, PadButton::South},
        {SDL_CONTROLLER_BUTTON_B, PadButton::East},
        {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
        {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
        // Buttons the game does not read.
        {SDL_CONTROLLER_BUTTON_X, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_Y, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_PADDLE1, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_INVALID, PadButton::Count},
        {SDL_CONTROLLER_BUTTON_MAX, PadButton::Count},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ButtonName(PadButtonOf(c.Button)), std::string(ButtonName(c.Expected))) << "SDL button " << c.Button;
}

TEST(HostPads, StickPressesFarOutAndReleasesMostOfTheWayBack) {
    // One stick's travel; each value is read with the sides the previous one left.
    struct Step {
        int16_t X;
        bool Left, Right;
    };
    const Step travel[] = {
        {0, false, false},       {8000, false, false},   {16000, false, false},  // the threshold itself is not past it
        {16001, false, true},    {12000, false, true},   {8001, false, true},    // held until it is back
        {8000, false, false},    {12000, false, false},  // pushing halfway again is nothing
        {32767, false, true},    {-32768, true, false},  // across in one step: released and pressed
        {-16001, true, false},   {-8001, true, false},   {-8000, false, false},
        {-16000, false, false},  {-16001, true, false},  {0, false, false},
    };
    StickSides sides;
    for (const Step& s : travel) {
        sides = NextStickSides(sides, s.X);
        EXPECT_EQ(sides.Left, s.Left) << "x " << s.X;
        EXPECT_EQ(sides.Right, s.Right) << "x " << s.X;
    }
}

// One thing happening to the pads, and what the game must be told of it.
struct PadStep {
    enum Kind { Connect, Disconnect, Press, Release, Axis, Focus } Op;
    int32_t Id;
    int Value;  // Press, Release: an SDL button; Axis: the stick's x (the left stick's unless Other)
    bool Accepting;
    const char* Expected;
    bool OtherAxis = false;
};

void Walk(const char* name, std::initializer_list<PadStep> steps) {
    PadSlots slots;
    int n = 0;
    for (const PadStep& s : steps) {
        ++n;
        std::vector<InputEvent> out;
        switch (s.Op) {
            case PadStep::Connect: ConnectPadDevice(slots, s.Id, out); break;
            case PadStep::Disconnect: DisconnectPadDevice(slots, s.Id, out); break;
            case PadStep::Press:
            case PadStep::Release:
                PressPadButton(slots, s.Id, static_cast<SDL_GameControllerButton>(s.Value), s.Op == PadStep::Press,
                               s.Accepting, out);
                break;
            case PadStep::Axis:
                MovePadAxis(slots, s.Id, s.OtherAxis ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX,
                            static_cast<int16_t>(s.Value), s.Accepting, out);
                break;
            case PadStep::Focus: ReleasePadButtons(slots, out); break;
        }
        EXPECT_EQ(Describe(out), s.Expected) << name << ", step " << n;
    }
}

constexpr bool On = true;    // the game takes the input
constexpr bool Menu = false; // a menu has it

TEST(HostPads, PadsTakeTheLowestFreeSlotAndAThirdWaitsForOne) {
    Walk("slots", {
        {PadStep::Connect, 10, 0, On, "p1 connect; "},
        {PadStep::Connect, 10, 0, On, ""},  // announced twice
        {PadStep::Connect, 11, 0, On, "p2 connect; "},
        {PadStep::Connect, 12, 0, On, ""},  // a third pad: no player for it
        {PadStep::Press, 12, SDL_CONTROLLER_BUTTON_A, On, ""},
        {PadStep::Press, 11, SDL_CONTROLLER_BUTTON_A, On, "p2 down south; "},
        {PadStep::Disconnect, 10, 0, On, "p1 disconnect; p1 connect; "},  // the waiting pad takes it
        {PadStep::Press, 12, SDL_CONTROLLER_BUTTON_A, On, "p1 down south; "},
        {PadStep::Disconnect, 11, 0, On, "p2 disconnect; "},  // held south: the game releases it
        {PadStep::Release, 11, SDL_CONTROLLER_BUTTON_A, On, ""},
        {PadStep::Disconnect, 99, 0, On, ""},  // never seen
        {PadStep::Connect, 13, 0, On, "p2 connect; "},
        {PadStep::Disconnect, 12, 0, On, "p1 disconnect; "},
        {PadStep::Connect, 14, 0, On, "p1 connect; "},  // the lowest free slot, not the latest freed
        {PadStep::Connect, 15, 0, On, ""},
        {PadStep::Disconnect, 15, 0, On, ""},  // gone while waiting: it never played
        {PadStep::Disconnect, 13, 0, On, "p2 disconnect; "},
    });
}

TEST(HostPads, ButtonsAndStickReachTheGameOnlyWhenItTakesInputAndNeverStick) {
    Walk("buttons", {
        {PadStep::Press, 10, SDL_CONTROLLER_BUTTON_A, On, ""},  // not connected yet
        {PadStep::Connect, 10, 0, On, "p1 connect; "},
        {PadStep::Connect, 11, 0, On, "p2 connect; "},
        {PadStep::Press, 10, SDL_CONTROLLER_BUTTON_DPAD_LEFT, On, "p1 down left; "},
        {PadStep::Press, 10, SDL_CONTROLLER_BUTTON_Y, On, ""},  // not read
        {PadStep::Press, 11, SDL_CONTROLLER_BUTTON_START, On, "p2 down start; "},
        {PadStep::Release, 11, SDL_CONTROLLER_BUTTON_START, On, "p2 up start; "},
        {PadStep::Release, 11, SDL_CONTROLLER_BUTTON_START, On, ""},
        {PadStep::Axis, 11, 20000, On, "p2 down stickright; "},
        {PadStep::Axis, 11, 30000, On, ""},
        {PadStep::Axis, 11, -30000, On, "p2 up stickright; p2 down stickleft; "},
        {PadStep::Axis, 10, 30000, On, "p1 down stickright; "},
        {PadStep::Axis, 10, 30000, On, "", true},  // up and down on the stick are not read
        // A menu drops down: everything held comes up at once; what follows is the menu's.
        {PadStep::Focus, 0, 0, Menu, "p1 up left; p1 up stickright; p2 up stickleft; "},
        {PadStep::Press, 10, SDL_CONTROLLER_BUTTON_B, Menu, ""},
        {PadStep::Axis, 11, -32000, Menu, ""},
        {PadStep::Axis, 10, 0, Menu, ""},
        {PadStep::Axis, 10, 17000, Menu, ""},
        // The menu closes with B and both sticks still held: none of them counts until
        // it is let go and pressed anew.
        {PadStep::Release, 10, SDL_CONTROLLER_BUTTON_B, On, ""},
        {PadStep::Axis, 10, 25000, On, ""},
        {PadStep::Axis, 11, -25000, On, ""},
        {PadStep::Axis, 10, 0, On, ""},
        {PadStep::Axis, 10, 25000, On, "p1 down stickright; "},
        {PadStep::Press, 11, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, On, "p2 down lb; "},
        // Held when a menu opens and let go inside it: the release still reaches the game.
        {PadStep::Release, 11, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Menu, "p2 up lb; "},
        {PadStep::Axis, 10, 0, Menu, "p1 up stickright; "},
        // Unplugged while held: the disconnect alone, which the game turns into releases.
        {PadStep::Press, 11, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, On, "p2 down rb; "},
        {PadStep::Disconnect, 11, 0, On, "p2 disconnect; "},
        {PadStep::Focus, 0, 0, On, ""},
        // Plugged in again, its stick still held: nothing until it moves past the threshold.
        {PadStep::Connect, 11, 0, On, "p2 connect; "},
        {PadStep::Axis, 11, -20000, On, "p2 down stickleft; "},
    });
}

// Pad events of a button held from wait `from` up to (not including) wait `until`.
std::vector<std::pair<uint32_t, std::string>> PadHold(int pad, const std::string& button, uint32_t from, uint32_t until) {
    const std::string p = "pad " + std::to_string(pad) + " ";
    return {{from, p + "down " + button}, {until, p + "up " + button}};
}

TEST(PadsAlone, TwoPadsPlayASingleGameManVsManFromTheTitleAndBack) {
    constexpr uint32_t S = SetupFirstFrame;
    // Title: the d-pad down to "Single Game", south. First page: back for "Man vs Man",
    // pad 2's right shoulder to layout 1 and pad 1's left one back to 0, south. Second
    // page: the left shoulder down to 10 s, the d-pad to 2 stocks, south. In the match
    // pad 2 pauses and pad 1 resumes; pad 2 taps right; pad 1 walks off the stage with the
    // stick until the match is decided. East on the setup screen goes back to the title.
    FlowRun run("pads-single");
    run.Play(Join({{{1, "pad 1 connect"}, {1, "pad 2 connect"}}, PadHold(1, "down", 1, 29), PadHold(1, "south", 30, 31),
                   PadHold(1, "back", S, S + 15), PadHold(2, "rb", S, S + 14), PadHold(1, "lb", S + 20, S + 30),
                   PadHold(2, "south", S + 41, S + 42), PadHold(1, "lb", S + 54, S + 160),
                   PadHold(2, "left", S + 161, S + 230), PadHold(1, "south", S + 240, S + 241),
                   PadHold(2, "start", S + 300, S + 301), PadHold(1, "start", S + 340, S + 341),
                   PadHold(2, "right", S + 500, S + 504), PadHold(1, "stickleft", S + 500, S + 1100),
                   PadHold(1, "east", S + 1300, S + 1301)}),
             Every(4, S, S + 1400));

    EXPECT_EQ(run.ScreenAt(S), "SingleGameSetup");
    EXPECT_EQ(run.At(S + 16)["StageLayout"], 1) << "the right shoulder steps the layout as C";
    EXPECT_EQ(run.At(S + 40)["StageLayout"], 0) << "the left shoulder steps it back as Z";
    EXPECT_EQ(run.At(S + 40)["PlayMode"], 1) << "back toggles the opponent as Enter";
    EXPECT_EQ(run.At(S + 236)["TimeLimit"], 10) << "the left shoulder lowers the time as Z";
    EXPECT_EQ(run.At(S + 236)["StockSetting"], 2) << "the d-pad lowers the stocks as the left arrow";

    const uint32_t paused = FirstDump(run, S + 240, [](const StateJson& j) { return j["Screen"] == "Paused"; });
    ASSERT_NE(paused, 0u) << "start paused the match";
    EXPECT_LT(paused, S + 340);
    EXPECT_EQ(run.At(paused)["StartCountdown"], run.At(S + 336)["StartCountdown"]) << "the clock stands";
    EXPECT_EQ(run.ScreenAt(S + 348), "Match") << "the other pad's start resumed it";

    const uint32_t steered = FirstDump(run, S + 500, [](const StateJson& j) { return j["Players"][1]["PrevAction"] == 2; });
    EXPECT_NE(steered, 0u) << "pad 2 steers player 2";
    EXPECT_LE(steered, S + 508);
    const uint32_t walking = FirstDump(run, S + 500, [](const StateJson& j) { return j["Players"][0]["PrevAction"] == 1; });
    EXPECT_NE(walking, 0u) << "pad 1's stick steers player 1";

    const uint32_t back = FirstDump(run, S + 600, [](const StateJson& j) { return j["Screen"] == "SingleGameSetup"; });
    ASSERT_NE(back, 0u) << "the decided match returned to the setup screen";
    EXPECT_LT(back, S + 1300);
    const uint32_t title = FirstDump(run, S + 1300, [](const StateJson& j) { return j["Screen"] == "Title"; });
    ASSERT_NE(title, 0u) << "east on the first page went back to the title";
    EXPECT_EQ(run.At(title)["GameMode"], 0);
}

TEST(PadsAlone, OnePadLosesAFiveStagesGameAndLeavesTheEndOfGameWithSouth) {
    // South twice: "5 Stages", then "強い". The d-pad walks player 1 off until his stocks
    // are gone; south, long after, leaves "Press Space Key".
    FlowRun run("pads-lost");
    constexpr uint32_t south = 2500;
    run.Play(Join({{{1, "pad 1 connect"}}, PadHold(1, "south", 30, 31), PadHold(1, "south", 45, 46),
                   PadHold(1, "left", 100, south - 100), PadHold(1, "south", south, south + 1)}),
             Every(4, 100, south + Wipe5Frames + 8));
    const uint32_t end = FirstDump(run, 100, [](const StateJson& j) { return j["Screen"] == "EndOfGame"; });
    ASSERT_NE(end, 0u) << "the lost game reached the end-of-game screen";
    EXPECT_EQ(run.At(end)["GameMode"], ModeFiveStages);
    EXPECT_EQ(run.ScreenAt(south), "EndOfGame") << "it waits for south";
    const uint32_t title = FirstDump(run, south, [](const StateJson& j) { return j["Screen"] == "Title"; });
    ASSERT_NE(title, 0u) << "south left it for the title";
    EXPECT_LE(title, south + Wipe5Frames + 4);
}

// With a display: controllers that SDL itself reports (virtual ones, no device needed)
// become the game's pad events.
class HostWindowPads : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        SKIP_OR_FAIL_WITHOUT(display && *display, "no DISPLAY (scripts/test starts Xvfb)");
        // Xvfb has no window manager to give the window the focus; SDL would drop pad input.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        WindowOptions options;
        options.Scale = 1;
        std::string error;
        Window = OpenWindow(options, error);
        if (!Window) GTEST_SKIP() << "cannot open a window: " << error;
    }
    void TearDown() override {
        Window.reset();
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }

    // A pad with every standard button and axis, as SDL's virtual joysticks provide.
    static int AttachPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        return SDL_JoystickAttachVirtualEx(&desc);
    }

    static int DeviceIndexOf(SDL_Joystick* pad) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(pad)) return i;
        return -1;
    }

    // Events come in as SDL polls its devices: a few polls a few milliseconds apart.
    std::string Poll() {
        std::vector<InputEvent> out;
        for (int i = 0; i < 5; ++i) {
            Window->PollEvents(out);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Describe(out);
    }

    std::unique_ptr<WindowPlatform> Window;
};

TEST_F(HostWindowPads, PluggedPadsBecomePlayersAndUnpluggingReleasesThem) {
    Poll();
    const int first = AttachPad();
    ASSERT_GE(first, 0) << SDL_GetError();
    EXPECT_EQ(Poll(), "p1 connect; ");
    const int second = AttachPad();
    ASSERT_GE(second, 0) << SDL_GetError();
    EXPECT_EQ(Poll(), "p2 connect; ");

    SDL_Joystick* pad1 = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(first));
    SDL_Joystick* pad2 = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(second));
    ASSERT_NE(pad1, nullptr);
    ASSERT_NE(pad2, nullptr);
    SDL_JoystickSetVirtualButton(pad2, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pad1, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    SDL_JoystickSetVirtualButton(pad1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    const std::string held = Poll();
    EXPECT_NE(held.find("p2 down south; "), std::string::npos) << held;
    EXPECT_NE(held.find("p1 down stickleft; "), std::string::npos) << held;
    EXPECT_NE(held.find("p1 down right; "), std::string::npos) << held;

    // Focus lost: every held button comes up (and a match would pause).
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    EXPECT_EQ(Poll(), "p1 up right; p1 up stickleft; p2 up south; other; ");
    SDL_JoystickSetVirtualButton(pad1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_RELEASED);
    EXPECT_EQ(Poll(), "");

    // The first pad leaves with a button held; the second keeps its slot, and a new pad
    // takes the free one.
    SDL_JoystickSetVirtualButton(pad1, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    EXPECT_EQ(Poll(), "p1 down start; ");
    ASSERT_EQ(SDL_JoystickDetachVirtual(DeviceIndexOf(pad1)), 0) << SDL_GetError();
    const std::string gone = Poll();
    EXPECT_NE(gone.find("p1 disconnect; "), std::string::npos) << gone;
    EXPECT_EQ(gone.find("p2"), std::string::npos) << gone;
    const int third = AttachPad();
    ASSERT_GE(third, 0) << SDL_GetError();
    EXPECT_EQ(Poll(), "p1 connect; ");
}

}  // namespace
