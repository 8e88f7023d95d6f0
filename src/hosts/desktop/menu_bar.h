// The window's menu bar: Dear ImGui drawn over the top of the window, with the game's
// Japanese captions.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/platform/platform.h"
#include "hosts/desktop/panels.h"

// An item of the window's own in the Game menu (sound, keys, help, ...): clicking it sets
// `Clicked` for the window to act on; it never reaches the game.
struct HostMenuItem {
    const char* Caption;
    const char* Shortcut = nullptr;
    bool Checkable = false;
    bool Checked = false;
    bool Clicked = false;
};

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
    // Its caption's glyphs must be in the bar's font (MenuCaptions).
    void AddHostItem(HostMenuItem* item) { HostItems.push_back(item); }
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
    // F10 or Alt: the first menu drops down, for the arrows, Enter and Esc.
    void OpenFirstMenu() { OpenFirstRequested = true; Touch(); }
    // Closes the menus and the panels.
    void CloseMenus() { CloseRequested = true; Touch(); }
    bool Visible() const { return !AutoHide || Revealed; }
    // What the picture's layout leaves for the bar: nothing while it may hide.
    int LayoutHeight() const { return AutoHide ? 0 : BarHeight; }

    bool IsOpen() const { return Open; }
    bool WasOpen() const { return OpenWhenDrawn; }
    bool WantsKeyboard() const { return Open || (Gui && ImGui::GetIO().WantCaptureKeyboard); }
    int Height() const { return BarHeight; }

private:
    static constexpr int SettleFrames = 3;
    bool Changed(const ImDrawData& d);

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
    bool OpenFirstRequested = false;
    bool CloseRequested = false;
    int BarHeight = 0;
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
