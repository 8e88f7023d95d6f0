// The settings file: what is written reads back the same, and damage costs only what it hits.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "game/platform/platform.h"
#include "hosts/desktop/panels.h"
#include "hosts/desktop/settings.h"
#include "support/test_support.h"

namespace {

// Drives the settings code from both ends: Settings are formatted and parsed in memory, then saved
// and loaded through a temporary folder, and ExpectSame compares the two sides field by field,
// going through key codes 0 to 255 so a failure names the code that differs. The key and online
// dialogs are exercised as plain objects, by setting their fields and calling their methods. The
// last test derives paths from HOME and the XDG variables, which belong to the whole process, so
// it saves them first and puts them back at the end.
void ExpectSame(const Settings& a, const Settings& b) {
    EXPECT_EQ(a.Shadow, b.Shadow);
    EXPECT_EQ(a.Circle, b.Circle);
    EXPECT_EQ(a.Wall, b.Wall);
    EXPECT_EQ(a.Scale, b.Scale);
    EXPECT_EQ(a.Fullscreen, b.Fullscreen);
    EXPECT_EQ(a.Volume, b.Volume);
    EXPECT_EQ(a.Lang, b.Lang);
    EXPECT_EQ(a.Lobby, b.Lobby);
    for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(a.Keys.Keys[vk], b.Keys.Keys[vk]) << "key code " << vk;
}

TEST(HostSettings, WrittenSettingsReadBackTheSame) {
    // Shadow, Wall, Scale, Lang, Lobby and the three key lists are moved off their defaults (on,
    // on, 0, Japanese, empty, no keys), so a field lost in writing or reading would come back as
    // its default and fail the comparison.
    Settings s;
    s.Shadow = false;
    s.Wall = false;
    s.Scale = 4;
    s.Fullscreen = true;
    s.Volume = 25;
    s.Lang = Language::English;
    s.Lobby = "lobby.example.org:7700";
    // Two keys for one code: the lists are compared as vectors, so their order has to survive as
    // well as their contents.
    s.Keys.Keys[Vk::Z] = {SDLK_y, SDLK_KP_4};
    s.Keys.Keys[Vk::Space] = {SDLK_RETURN};
    s.Keys.Keys[Vk::Oem102] = {SDLK_QUOTE};
    std::string message;
    ExpectSame(ParseSettings(FormatSettings(s), message), s);
    EXPECT_EQ(message, "");
    // The defaults must survive the trip too, including key codes with an empty list.
    ExpectSame(ParseSettings(FormatSettings(Settings{}), message), Settings{});

    // Two folder levels below the temporary one are not made here, so SaveSettings has to create
    // them itself.
    const std::string path = MakeTempDir("settings") + "/config/korrivanround/settings";
    std::string why;
    // Stops the test on failure, as loading a file that was never written would only compare
    // defaults with s.
    ASSERT_TRUE(SaveSettings(path, s, why)) << why;
    ExpectSame(LoadSettings(path, message), s);
    EXPECT_EQ(message, "");
}

TEST(HostSettings, DamagedEntriesKeepTheirDefaultsWithOneMessage) {
    using namespace std::literals;
    struct Case {
        std::string_view Text;
        std::string_view Message;  // empty: read silently
    };
    // Complaints are joined with "; " in line order and closed by a single "the defaults are used
    // there", so three bad scale lines still give one message. The last text needs its sv suffix:
    // as a plain C string it would end at the embedded NUL and lose "binary".
    const Case cases[] = {
        {"", ""},
        {"# only a comment\n\n", ""},
        {"shadow = off\r\nscale = 3\r\n", ""},
        {"shadow = maybe\n", "line 1: 'shadow' cannot be used; the defaults are used there"},
        {"scale = 17\nscale = -1\nscale = 3x\n",
         "line 1: 'scale' cannot be used; line 2: 'scale' cannot be used; line 3: 'scale' cannot be used; the "
         "defaults are used there"},
        {"volume = 11\n", "line 1: 'volume' cannot be used; the defaults are used there"},
        {"volume = 5\nlanguage = fr\n",
         "line 1: 'volume' cannot be used; line 2: 'language' cannot be used; the defaults are used there"},
        {"wall off\n", "line 1: no '='; the defaults are used there"},
        {"lobby = 203.0.113.1:7700\nlobby =\n", ""},
        {"lobby = nowhere\n", "line 1: 'lobby' cannot be used; the defaults are used there"},
        {"lobby = host:0\nlobby = host:70000\n",
         "line 1: 'lobby' cannot be used; line 2: 'lobby' cannot be used; the defaults are used there"},
        {"lobby = a b:7700\n", "line 1: 'lobby' cannot be used; the defaults are used there"},
        {"key.p1.left = NoSuchKey\n", "line 1: 'key.p1.left' cannot be used; the defaults are used there"},
        {"key.p3.left = Z\n", "line 1: 'key.p3.left' cannot be used; the defaults are used there"},
        {"key.p1.left = Y,,\n", "line 1: 'key.p1.left' cannot be used; the defaults are used there"},
        {"key.p1.left = A, B, D, E, F\n", "line 1: 'key.p1.left' cannot be used; the defaults are used there"},
        {"\x01\x02\x03\0binary"sv, "not a settings file; using the defaults"},
    };
    for (const Case& c : cases) {
        std::string message;
        const Settings s = ParseSettings(c.Text, message);
        EXPECT_EQ(message, c.Message) << "'" << c.Text << "'";
        // Silently read texts may change values, as "shadow = off" does, so the default checks
        // below do not apply to them. rfind with position 0 is a prefix test; it also passes over
        // the text rejected as a whole.
        if (c.Message.empty() || c.Message.rfind("not a", 0) == 0) continue;
        // What was damaged is as it would be without the file.
        EXPECT_TRUE(s.Shadow && s.Wall && s.Volume == FullVolume && s.Lang == Language::Japanese);
        // The p1.left lines would land in this slot. An empty list is the default, meaning no key
        // was chosen in the settings.
        EXPECT_TRUE(s.Keys.Keys[Vk::Z].empty());
        EXPECT_EQ(s.Lobby, "");
    }
    // A bad line costs only itself.
    std::string message;
    const Settings s = ParseSettings("shadow = off\nscale = huge\nkey.p1.left = Y\nkey.p1.right = ???\n", message);
    EXPECT_FALSE(s.Shadow);
    // 0 is the default scale, left in place because "huge" is no number.
    EXPECT_EQ(s.Scale, 0);
    EXPECT_EQ(s.Keys.Keys[Vk::Z], std::vector<SDL_Keycode>{SDLK_y});
    EXPECT_TRUE(s.Keys.Keys[Vk::C].empty());
    EXPECT_NE(message.find("line 2"), std::string::npos);
    EXPECT_NE(message.find("line 4"), std::string::npos);
}

TEST(HostSettings, MissingUnreadableAndHugeFilesGiveTheDefaults) {
    // One folder serves four cases: a missing file, a folder in place of the file, an oversized
    // file, and a path that runs through that file.
    const std::string dir = MakeTempDir("settings-files");
    std::string message;
    ExpectSame(LoadSettings(dir + "/none", message), Settings{});
    EXPECT_EQ(message, "") << "no file yet is no problem";

    ExpectSame(LoadSettings(dir, message), Settings{});  // a folder where the file should be
    EXPECT_NE(message.find("cannot read the settings"), std::string::npos) << message;

    { std::ofstream(dir + "/huge") << std::string(100000, 'x'); }
    ExpectSame(LoadSettings(dir + "/huge", message), Settings{});
    EXPECT_NE(message.find("using the defaults"), std::string::npos) << message;

    std::string why;
    // "huge" is a regular file by now, so no folder of that name can be made to hold the settings.
    EXPECT_FALSE(SaveSettings(dir + "/huge/settings", Settings{}, why)) << "a file where the folder should be";
    EXPECT_FALSE(why.empty());
}

}  // namespace

namespace {

TEST(HostKeysDialog, ChangeTakesTheNextKeyAndEscKeepsTheOldOne) {
    KeyBindings bindings;
    KeysDialog dialog;
    dialog.Bindings = &bindings;
    // Capturing has not been set yet, so the key is refused and stays free for other uses.
    EXPECT_FALSE(dialog.TakeKey(SDLK_y)) << "nothing asked for a key";
    size_t count = 0;
    const BindableKey* keys = BindableKeys(count);
    // The test captures by index 0 and then looks at Vk::Z, which only fits while p1.left is the
    // first entry of the table.
    ASSERT_EQ(std::string(keys[0].Name), "p1.left");
    dialog.Capturing = 0;
    EXPECT_TRUE(dialog.TakeKey(SDLK_y));
    EXPECT_EQ(bindings.Keys[Vk::Z], std::vector<SDL_Keycode>{SDLK_y});
    EXPECT_TRUE(dialog.Changed);
    // Cleared by hand, so that the check after Esc shows whether Esc itself marked a change.
    dialog.Changed = false;
    dialog.Capturing = 0;
    // Esc counts as taken, though it binds nothing: it ends the capture, which sets Capturing back
    // to -1.
    EXPECT_TRUE(dialog.TakeKey(SDLK_ESCAPE));
    EXPECT_EQ(bindings.Keys[Vk::Z], std::vector<SDL_Keycode>{SDLK_y});
    EXPECT_FALSE(dialog.Changed);
    EXPECT_EQ(dialog.Capturing, -1);
}

// A key another game key plays changes places with the keys of the one being bound.
TEST(HostKeysDialog, AKeyAnotherGameKeyPlaysSwapsTheTwoAndSaysSo) {
    // SDL's key names come with its video, which needs no display offscreen.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // SDL chooses its video driver while the subsystem starts, so the hint has to be set before
    // this call.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    KeyBindings bindings;
    // Maps physical keys to game key codes. With both binding lists still empty, this map is the
    // one place that says Z and C are in use.
    KeyMap map{};
    map[SDL_SCANCODE_Z] = Vk::Z;
    map[SDL_SCANCODE_C] = Vk::C;
    KeysDialog dialog;
    dialog.Bindings = &bindings;
    dialog.Keys = &map;
    dialog.Capturing = 0;  // p1.left, played by Z
    // The key is asked for by its position, so the test holds on a layout where that position
    // gives another letter.
    EXPECT_TRUE(dialog.TakeKey(SDL_GetKeyFromScancode(SDL_SCANCODE_C)));
    EXPECT_EQ(bindings.Keys[Vk::Z], std::vector<SDL_Keycode>{SDL_GetKeyFromScancode(SDL_SCANCODE_C)});
    // Vk::C had no list of its own before; the swap has to look up the key that played Vk::Z in
    // the map and write it down here.
    EXPECT_EQ(bindings.Keys[Vk::C], std::vector<SDL_Keycode>{SDL_GetKeyFromScancode(SDL_SCANCODE_Z)})
        << "p1.right takes p1.left's key instead of none";
    EXPECT_NE(dialog.Message.find("Player 1 right"), std::string::npos) << dialog.Message;
    dialog.Capturing = 0;
    EXPECT_TRUE(dialog.TakeKey(SDLK_F5));  // nobody's key: nothing to swap, nothing said
    EXPECT_EQ(dialog.Message, "");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// After a session the dialog shows its mode and address; a rejected entry gives way to the
// last good one when the dialog opens again.
TEST(HostOnlineDialog, ShowsTheLastSessionsModeAndAddressAndDropsRejectedEntries) {
    OnlineDialog dialog;
    OnlineStatus joined;
    joined.AskedHost = false;
    joined.AskedAddress = "192.0.2.7";
    joined.AskedPort = 7010;
    dialog.Remember(joined);
    EXPECT_EQ(dialog.Chosen, OnlineDialog::Way::JoinAddress);
    EXPECT_STREQ(dialog.Address, "192.0.2.7:7010");
    // Stands for the player typing an entry that lacks its port; Reopen must then bring back what
    // Remember stored.
    std::snprintf(dialog.Address, sizeof dialog.Address, "%s", "no port here");
    dialog.Reopen();
    EXPECT_STREQ(dialog.Address, "192.0.2.7:7010");
    OnlineStatus hosted;
    hosted.AskedHost = true;
    hosted.AskedPort = 7020;
    hosted.AskedInputDelay = 4;
    // A hosted session fills the port and input delay fields and switches Chosen from joining to
    // hosting.
    dialog.Remember(hosted);
    EXPECT_EQ(dialog.Chosen, OnlineDialog::Way::Host);
    EXPECT_EQ(dialog.Port, 7020);
    EXPECT_EQ(dialog.InputDelay, 4);
    // Ports end at 65535, so 99999 cannot be used and reopening returns to the remembered 7020.
    dialog.Port = 99999;
    dialog.Reopen();
    EXPECT_EQ(dialog.Port, 7020);
}

TEST(HostKeysDialog, KeysAreNamedAsTheLayoutLabelsThem) {
    KeyMap map{};
    map[SDL_SCANCODE_LSHIFT] = Vk::Shift;
    map[SDL_SCANCODE_RSHIFT] = Vk::Shift;
    map[SDL_SCANCODE_Z] = Vk::Z;
    // Two physical keys share one code, so both names are listed, joined by " / " in scancode
    // order, left before right.
    EXPECT_EQ(KeyNamesOf(map, Vk::Shift), "Left Shift / Right Shift");
    EXPECT_EQ(KeyNamesOf(map, Vk::X), "(none)");
    // The label of this key depends on the layout, so the test asks only that there is one.
    EXPECT_FALSE(KeyNamesOf(map, Vk::Z).empty());
}

}  // namespace

namespace {

// The XDG folders: an absolute variable wins, anything else falls back under $HOME; a data
// folder that will not do is named with the reason, and the scores stay in the working folder.
TEST(HostSettings, SettingsAndInstalledScoresFollowTheXdgFolders) {
    const std::string dir = MakeTempDir("xdg"), home = dir + "/home";
    // A regular file, later given as XDG_DATA_HOME: making a folder below it fails with "Not a
    // directory".
    std::ofstream(dir + "/afile") << "a file";
    // A read-only data folder, and one whose folder is a link someone else made (both root only).
    std::filesystem::create_directories(dir + "/ro/korrivanround");
    const bool root = ::geteuid() == 0;
    // The mount covers the folder made just above with an empty, read-only file system, so
    // korrivanround is absent again and cannot be created. The result also decides whether there
    // is anything to unmount at the end.
    const bool readOnly = root && ::mount("korrivan-test", (dir + "/ro").c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    std::filesystem::create_directories(dir + "/shared");
    std::filesystem::create_directories(dir + "/elsewhere");
    std::filesystem::create_symlink(dir + "/elsewhere", dir + "/shared/korrivanround");
    // lchown changes the owner of the link itself; chown would follow it and change "elsewhere"
    // instead.
    const bool planted = root && ::lchown((dir + "/shared/korrivanround").c_str(), 4242, 4242) == 0;
    struct Case {
        std::optional<std::string> Home, Config, Data;  // empty: unset
        std::string Settings, Scores;
        std::string Problem;  // part of what the player is told; empty: nothing
        bool NeedsRoot = false;
    };
    // A relative value counts as unset, so "relative" gives the same paths as no variable. A bad
    // data folder leaves the settings path untouched, as the two are worked out separately.
    const Case cases[] = {
        {home, {}, {}, home + "/.config/korrivanround/settings", home + "/.local/share/korrivanround/hiscr.hsc", ""},
        {home, "relative", "relative", home + "/.config/korrivanround/settings",
         home + "/.local/share/korrivanround/hiscr.hsc", ""},
        {home, dir + "/cfg", dir + "/data", dir + "/cfg/korrivanround/settings", dir + "/data/korrivanround/hiscr.hsc", ""},
        {{}, {}, {}, "", "", "--installed: no data folder, as neither XDG_DATA_HOME nor HOME names an absolute folder"},
        {home, {}, dir + "/afile", home + "/.config/korrivanround/settings", "",
         "--installed: cannot keep the high scores in " + dir + "/afile/korrivanround (Not a directory)"},
        {home, {}, dir + "/ro", home + "/.config/korrivanround/settings", "",
         "--installed: cannot keep the high scores in " + dir + "/ro/korrivanround (Read-only file system)", true},
        {home, {}, dir + "/shared", home + "/.config/korrivanround/settings", "",
         "--installed: cannot keep the high scores in " + dir +
             "/shared/korrivanround (a symbolic link made by someone else; not followed)",
         true},
    };
    // Copies the value, since the pointer from getenv may stop being valid once the variable is
    // set again. Unset and empty stay distinct.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto set = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    };
    const auto savedHome = saved("HOME"), savedConfig = saved("XDG_CONFIG_HOME"), savedData = saved("XDG_DATA_HOME");
    for (const Case& c : cases) {
        // A case that could not be set up is reported as a failure, so a run without root does not
        // pass as if it had covered them.
        if (c.NeedsRoot && !(readOnly && planted)) {
            ADD_FAILURE() << c.Problem << ": not run, setting it up needs root";
            continue;
        }
        set("HOME", c.Home);
        set("XDG_CONFIG_HOME", c.Config);
        set("XDG_DATA_HOME", c.Data);
        std::string problem;
        EXPECT_EQ(SettingsPath(), c.Settings);
        EXPECT_EQ(InstalledScoresPath(problem), c.Scores);
        // Position 0 makes this a prefix test. An empty Problem matches any text, which is why the
        // successful cases also compare with "" below.
        EXPECT_EQ(problem.find(c.Problem), 0u) << problem;
        if (!c.Problem.empty()) {
            EXPECT_TRUE(problem.ends_with("; the high scores are kept in hiscr.hsc in the working directory instead"))
                << problem;
        } else {
            EXPECT_EQ(problem, "");
            // Returning the path is not enough: its folder must exist already, even where several
            // levels such as .local/share were missing.
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(c.Scores).parent_path())) << c.Scores;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/elsewhere")) << "a planted link was followed";
    // MNT_DETACH takes the mount out of the tree at once, even if something still has it in use.
    if (readOnly) ::umount2((dir + "/ro").c_str(), MNT_DETACH);
    set("HOME", savedHome);
    set("XDG_CONFIG_HOME", savedConfig);
    set("XDG_DATA_HOME", savedData);
}

}  // namespace
