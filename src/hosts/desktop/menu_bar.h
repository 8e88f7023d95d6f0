// The window's menu bar: Dear ImGui drawn over the top of the window, with the game's
// Japanese captions.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "game/platform/captions.h"
#include "game/platform/notices.h"
#include "game/platform/platform.h"
#include "hosts/desktop/panels.h"

// An item of the window's own in the Game menu (keys, help, ...): clicking it sets
// `Clicked` for the window to act on; it never reaches the game.
struct HostMenuItem {
    Caption Label;
    const char* Shortcut = nullptr;
    bool Checkable = false;
    bool Checked = false;
    bool Clicked = false;
};

// One entry of a menu as the bar lays it out: the mouse and the keyboard choose the same.
struct BarEntry {
    Caption Label = Caption::GameMenu;
    const char* Shortcut = nullptr;
    bool Enabled = true;
    bool Checked = false;
    bool SeparatorBefore = false;
    std::function<void()> Choose = nullptr;
    std::vector<BarEntry> Children = {};  // a submenu, opened with Right or Enter
};

// Where the keyboard is in the menus: the menu, its entry, and the submenu's entry.
struct MenuCursor {
    int Menu = -1;  // -1: the keyboard is not in the menus
    int Entry = -1;
    int Sub = -1;   // -1: no submenu open
};
// What a key does to the cursor over `menus`; true in `choose` for Enter, keypad Enter or
// Space on an entry without a submenu, and true in `close` when the menus close.
enum class MenuKey : uint8_t { Up, Down, Left, Right, Home, End, Choose, Back };
void MoveMenuCursor(MenuCursor& cursor, const std::vector<std::vector<BarEntry>>& menus, MenuKey key, bool& choose,
                    bool& close);
// The cursor on the first menu's first enabled entry.
MenuCursor FirstMenuCursor(const std::vector<std::vector<BarEntry>>& menus);

class MenuBar {
public:
    using Clock = std::chrono::steady_clock;

    MenuBar() = default;
    ~MenuBar() { Stop(); }
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // The menu bar's context and font: its height is known from here on.
    void Start();
    // Its window side; false (and `error`) when it cannot start.
    bool AttachWindow(SDL_Window* window, std::string& error);
    void Stop();
    // The bar draws with `renderer` from now on; a renderer that goes away must be let go first.
    bool AttachRenderer(SDL_Renderer* renderer);
    void DetachRenderer();

    void HandleEvent(const SDL_Event& e);
    // Something the bar shows may have changed (the pointer, the window, the menu's state).
    void Touch() { FramesDue = SettleFrames; }
    void SetState(const MenuState& menu);
    // Shown in the Game menu above "終了", in the order added; the item must outlive the bar.
    void AddHostItem(HostMenuItem* item) { HostItems.push_back(item); }
    // The volume and the language the menus show; a choice in them is taken once.
    void SetChoices(int volume, Language language);
    bool TakeVolumeChoice(int& volume) {
        if (!VolumeChosen) return false;
        VolumeChosen = false;
        volume = Volume;
        return true;
    }
    bool TakeLanguageChoice(Language& language) {
        if (!LanguageChosen) return false;
        LanguageChosen = false;
        language = Language_;
        return true;
    }
    Language Lang() const { return Language_; }
    // Shown over the bar's row for its time, one after another.
    void PostNotice(const NoticeText& text) {
        ::PostNotice(Notices, text);
        Touch();
    }
    // The whole-number scale of the picture: the bar, menus, dialogs and notices are drawn
    // that many times their size, from fonts made at that size.
    void SetUiScale(int scale);
    int UiScale() const { return Scale; }
    // The bar's height at scale 1: at scale s it is s times this.
    int BaseHeight() const { return BaseBarHeight; }
    // A key while the keyboard is in the menus (F10, Alt); true when the bar took it.
    bool TakeKey(SDL_Keycode key);
    bool KeyboardInMenus() const { return Cursor.Menu >= 0; }
    // Drawn over the picture while shown; a shown panel counts as an open menu.
    void AddPanel(HostPanel* panel) { Panels.push_back(panel); }
    // Building the bar costs more than drawing it: only while it may look different.
    bool DueForBuild(Clock::time_point now) const;
    // Lays the bar out as it stands; clicked items go to `out`. True when a menu has just
    // dropped down (it takes the keyboard from then on).
    bool Build(SDL_Window* window, std::vector<InputEvent>& out);
    // Draws the last built bar across `width`. With `cached`, the bar is kept in a texture
    // and drawn again only when it changed or `whole` asks; what it drew goes to `updated`.
    void Draw(SDL_Renderer* renderer, int width, bool whole, bool built, bool cached, std::vector<SDL_Rect>& updated);

    // Fullscreen: the bar lies hidden over the picture until the pointer reaches the top
    // edge or the keyboard opens it.
    void SetAutoHide(bool hide);
    // F10 or Alt: the first menu drops down with its first entry chosen, for the arrows,
    // Enter, Space and Esc, wherever the pointer is.
    void OpenFirstMenu();
    // Closes the menus and the panels.
    void CloseMenus() { CloseRequested = true; Touch(); }
    bool Visible() const { return !AutoHide || Revealed; }
    // What the picture's layout leaves for the bar: nothing while it may hide.
    int LayoutHeight() const { return AutoHide ? 0 : BarHeight; }
    bool NoticeShown() const { return NoticeOn; }
    // Fullscreen: a notice reveals the hidden bar only where it lies above the picture.
    void SetRoomAbovePicture(int pixels) { RoomAbove = pixels; }

    bool IsOpen() const { return Open; }
    bool WasOpen() const { return OpenWhenDrawn; }
    bool WantsKeyboard() const { return Open || KeyboardInMenus() || (Gui && ImGui::GetIO().WantCaptureKeyboard); }
    int Height() const { return BarHeight; }

private:
    static constexpr int SettleFrames = 3;
    bool Changed(const ImDrawData& d);
    void LoadFonts();
    std::vector<std::vector<BarEntry>> LayOutMenus(std::vector<InputEvent>& out);
    void BuildMenu(const std::vector<BarEntry>& entries, int menu, bool keyboard);
    void BuildNotice(float right);

    ImGuiContext* Gui = nullptr;
    bool GuiPlatform = false;
    bool GuiRenderer = false;
    ImVector<ImWchar> GlyphRanges;
    MenuState Menu;
    std::vector<HostMenuItem*> HostItems;
    std::vector<HostPanel*> Panels;
    bool Open = false;
    bool OpenWhenDrawn = false;
    bool AutoHide = false;
    bool Revealed = false;
    bool CloseRequested = false;
    int BarHeight = 0;
    int BaseBarHeight = 0;
    int Scale = 1;
    bool FontsDue = false;  // the fonts are made again at the new scale before the next build
    ImGuiStyle BaseStyle;
    MenuCursor Cursor;
    MenuCursor Chosen;
    std::vector<std::vector<BarEntry>> Laid;  // the menus as last built, for the keyboard
    bool PopupsCloseDue = false;
    bool SubCloseDue = false;
    int PointerAtOpenX = 0, PointerAtOpenY = 0;
    std::string FontFile;
    int FontIndex = 0;
    bool ChooseDue = false;       // the keyboard chose the cursor's entry
    bool PointerIgnored = false;  // the keyboard opened the menus: the pointer counts once it moves
    int Volume = 100;
    Language Language_ = Language::Japanese;
    bool VolumeChosen = false;
    bool LanguageChosen = false;
    NoticeBoard Notices;
    bool NoticeOn = false;
    int RoomAbove = 0;
    Clock::time_point NoticeEpoch = Clock::now();
    // Frames the bar is built for after the mouse moved or the menus changed: the bar
    // settles (hover, release) within a frame or two.
    int FramesDue = SettleFrames;
    Clock::time_point LastBuilt{};
    // Kept in a texture when drawing into the window's own pixels.
    SDL_Texture* Texture = nullptr;
    int TextureWidth = 0;
    int TextureHeight = 0;
    bool Valid = false;
    std::vector<unsigned char> Drawn, Scratch;
};
