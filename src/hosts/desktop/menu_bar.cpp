#include "hosts/desktop/menu_bar.h"

#include <imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <imgui_impl_sdlrenderer.h>

#include <optional>

#include "hosts/desktop/fonts.h"

namespace {

using namespace std::chrono_literals;

// Every caption the menu bar and its dialogs show: the menu font needs exactly these glyphs
// beyond Latin, so a new caption adds its own here.
constexpr const char* MenuCaptions = "ゲームタイトルへ戻る終了描画設定残像衝撃円壁への衝撃効果音キー設定…ヘルプオンライン対戦";
constexpr float MenuFontPixels = 16.0f;
constexpr auto RebuildEvery = 500ms;
// A hidden bar shows once the pointer is this close to the top edge.
constexpr int RevealEdge = 2;

void PushMenu(std::vector<InputEvent>& out, MenuItem item) {
    InputEvent e;
    e.Type = InputEvent::Kind::Menu;
    e.Item = item;
    out.push_back(e);
}

}  // namespace

void MenuBar::Start() {
    IMGUI_CHECKVERSION();
    Gui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Arrows, Enter and Esc work the menus once F10 or Alt has opened them.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::StyleColorsLight();
    std::string fontWarning;  // the glyph source reports the same face's problems
    std::optional<FontFace> face = ChooseUiFontFace(PreferredFontPatterns(), fontWarning);
    ImFont* font = nullptr;
    if (face) {
        ImFontGlyphRangesBuilder ranges;
        ranges.AddRanges(io.Fonts->GetGlyphRangesDefault());
        ranges.AddText(MenuCaptions);
        ranges.BuildRanges(&GlyphRanges);
        ImFontConfig config;
        config.FontNo = face->Index;
        font = io.Fonts->AddFontFromFileTTF(face->File.c_str(), MenuFontPixels, &config, GlyphRanges.Data);
    }
    if (!font) io.Fonts->AddFontDefault();
    BarHeight = static_cast<int>(MenuFontPixels + ImGui::GetStyle().FramePadding.y * 2);
}

bool MenuBar::AttachWindow(SDL_Window* window, std::string& error) {
    GuiPlatform = ImGui_ImplSDL2_InitForSDLRenderer(window);
    if (!GuiPlatform) error = "cannot start the menu bar";
    return GuiPlatform;
}

void MenuBar::Stop() {
    DetachRenderer();
    if (GuiPlatform) ImGui_ImplSDL2_Shutdown();
    GuiPlatform = false;
    if (Gui) ImGui::DestroyContext(Gui);
    Gui = nullptr;
}

bool MenuBar::AttachRenderer(SDL_Renderer* renderer) {
    DetachRenderer();
    GuiRenderer = renderer && ImGui_ImplSDLRenderer_Init(renderer);
    Touch();
    return GuiRenderer;
}

void MenuBar::DetachRenderer() {
    if (GuiRenderer) ImGui_ImplSDLRenderer_Shutdown();
    GuiRenderer = false;
    if (Texture) SDL_DestroyTexture(Texture);
    Texture = nullptr;
    Valid = false;
}

void MenuBar::HandleEvent(const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_WINDOWEVENT: Touch(); break;
        default: break;
    }
}

void MenuBar::SetState(const MenuState& menu) {
    if (menu.GotitleEnabled != Menu.GotitleEnabled || menu.ShadowChecked != Menu.ShadowChecked ||
        menu.CircleChecked != Menu.CircleChecked || menu.WallChecked != Menu.WallChecked)
        Touch();
    Menu = menu;
}

void MenuBar::SetAutoHide(bool hide) {
    AutoHide = hide;
    Revealed = false;
    Touch();
}

bool MenuBar::DueForBuild(Clock::time_point now) const {
    return FramesDue > 0 || Open || OpenWhenDrawn || !Valid || now - LastBuilt >= RebuildEvery;
}

bool MenuBar::Build(SDL_Window* window, std::vector<InputEvent>& out) {
    LastBuilt = Clock::now();
    if (FramesDue > 0) --FramesDue;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // SDL's global pointer position can lag behind (it is cached between raw X events,
    // which synthetic pointers such as Xvfb's never send); inside the window, the local one is exact.
    int pointerY = -1;
    if (SDL_GetMouseFocus() == window) {
        int x = 0;
        SDL_GetMouseState(&x, &pointerY);
        ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(pointerY));
    }
    // Alt is ours: the menus open on its release, not on ImGui's own layer switch.
    ImGui::GetIO().KeyAlt = false;
    ImGui::NewFrame();
    if (CloseRequested) {
        // With only a panel shown there is no popup to close, and ImGui asserts on closing none.
        if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) ImGui::ClosePopupToLevel(0, false);
        for (HostPanel* p : Panels) p->Shown = false;
    }
    CloseRequested = false;
    bool open = false;
    if (ImGui::BeginMainMenuBar()) {
        if (OpenFirstRequested) ImGui::OpenPopup("ゲーム");
        OpenFirstRequested = false;
        if (ImGui::BeginMenu("ゲーム")) {
            if (ImGui::MenuItem("タイトルへ戻る", "F7", false, Menu.GotitleEnabled)) PushMenu(out, MenuItem::Gotitle);
            ImGui::Separator();
            for (HostMenuItem* item : HostItems)
                if (ImGui::MenuItem(item->Caption, item->Shortcut, item->Checkable && item->Checked)) item->Clicked = true;
            if (!HostItems.empty()) ImGui::Separator();
            if (ImGui::MenuItem("終了", "Ctrl+Q")) PushMenu(out, MenuItem::End);
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("描画設定")) {
            if (ImGui::MenuItem("残像", nullptr, Menu.ShadowChecked)) PushMenu(out, MenuItem::Shadow);
            if (ImGui::MenuItem("衝撃円", nullptr, Menu.CircleChecked)) PushMenu(out, MenuItem::Circle);
            if (ImGui::MenuItem("壁への衝撃", nullptr, Menu.WallChecked)) PushMenu(out, MenuItem::Wall);
            ImGui::EndMenu();
        }
        open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        BarHeight = static_cast<int>(ImGui::GetWindowSize().y);
        ImGui::EndMainMenuBar();
    }
    for (HostPanel* p : Panels) {
        if (!p->Shown) continue;
        p->Draw();
        open = open || p->Shown;
    }
    const bool opened = open && !Open;
    // Closed: the keyboard goes back to the game, not to the bar's own navigation.
    if (!open && Open) ImGui::SetWindowFocus(nullptr);
    Open = open;
    if (AutoHide) {
        const bool nearTop = pointerY >= 0 && pointerY < (Revealed ? BarHeight : RevealEdge);
        if (Revealed != (open || nearTop)) Touch();
        Revealed = open || nearTop;
    }
    ImGui::Render();
    return opened;
}

bool MenuBar::Changed(const ImDrawData& d) {
    Scratch.clear();
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        Scratch.insert(Scratch.end(), b, b + n);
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
    if (Valid && Scratch == Drawn) return false;
    Drawn.swap(Scratch);
    return true;
}

void MenuBar::Draw(SDL_Renderer* renderer, int width, bool whole, bool built, bool cached,
                   std::vector<SDL_Rect>& updated) {
    OpenWhenDrawn = Open;
    ImDrawData* gui = ImGui::GetDrawData();
    if (!gui) return;
    if (!cached || Open) {
        // A GPU draws everything every frame; a dropped-down menu lies over the picture.
        ImGui_ImplSDLRenderer_RenderDrawData(gui);
        Valid = !cached;
        return;
    }
    if (Texture && (TextureWidth != width || TextureHeight != BarHeight)) {
        SDL_DestroyTexture(Texture);
        Texture = nullptr;
    }
    if (!Texture) {
        Texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, BarHeight);
        TextureWidth = width;
        TextureHeight = BarHeight;
        Valid = false;
        if (!Texture) {
            ImGui_ImplSDLRenderer_RenderDrawData(gui);
            updated.push_back(SDL_Rect{0, 0, width, BarHeight});
            return;
        }
    }
    const bool changed = (built || !Valid) && Changed(*gui);
    if (changed) {
        SDL_SetRenderTarget(renderer, Texture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(gui);
        SDL_SetRenderTarget(renderer, nullptr);
        Valid = true;
    }
    if (changed || whole) {
        const SDL_Rect bar{0, 0, width, BarHeight};
        SDL_RenderCopy(renderer, Texture, nullptr, &bar);
        updated.push_back(bar);
    }
}
