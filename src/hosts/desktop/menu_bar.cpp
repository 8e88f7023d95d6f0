/*
 * Lays out, drives and draws the menu bar at the top of the window with Dear ImGui. Start creates
 * the context that the window and renderer are then attached to. From then on events and keys
 * change the bar's state, Build turns that state into one ImGui frame, and Draw puts the last
 * built frame on the renderer. Keys are followed by a cursor over the menus kept from the last
 * build, because the menus are laid out afresh each time. What a key or a caller asks for between
 * builds is kept in flags that the next Build carries out.
 */
#include "hosts/desktop/menu_bar.h"

#include <imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "game/platform/player_settings.h"
#include "hosts/desktop/fonts.h"

namespace {

using namespace std::chrono_literals;

constexpr float MenuFontPixels = 16.0f;
// The longest the bar goes without being due for a build, so a change that nobody announced with
// Touch, such as a host item's check mark, still shows up.
constexpr auto RebuildEvery = 500ms;
// A hidden bar shows once the pointer is this close to the top edge.
constexpr int RevealEdge = 2;
// A notice wider than the room beside the menus stands this long at each end and scrolls
// between at this pace (bar pixels at scale 1).
constexpr uint32_t NoticeStandMilliseconds = 1500;
constexpr float NoticeScrollPixelsPerSecond = 60.0f;
constexpr ImU32 NoticeColour = IM_COL32(150, 20, 20, 255);

void PushMenu(std::vector<InputEvent>& out, MenuItem item) {
    InputEvent e;
    e.Type = InputEvent::Kind::Menu;
    e.Item = item;
    out.push_back(e);
}

// Gives -1 for an empty list or one with every entry disabled; the cursor takes that as "no
// entry".
int FirstEnabled(const std::vector<BarEntry>& list) {
    for (size_t j = 0; j < list.size(); ++j)
        if (list[j].Enabled) return static_cast<int>(j);
    return -1;
}

int LastEnabled(const std::vector<BarEntry>& list) {
    // The index is unsigned, so the test comes before the decrement: j runs from size - 1 down to
    // 0 and the loop ends without wrapping.
    for (size_t j = list.size(); j-- > 0;)
        if (list[j].Enabled) return static_cast<int>(j);
    return -1;
}

// The next enabled entry from `from` in direction `dir`, round the end; `from` if none.
int StepEnabled(const std::vector<BarEntry>& list, int from, int dir) {
    const int n = static_cast<int>(list.size());
    // With no entry chosen yet, Down starts at the top and Up at the bottom.
    if (from < 0) return dir > 0 ? FirstEnabled(list) : LastEnabled(list);
    for (int k = 1; k <= n; ++k) {
        // C++'s % keeps the sign of its left side, hence the added n: with n = 3, from = 0 and dir
        // = -1 the first step gives (-1 % 3 + 3) % 3 = 2. The last step, k = n, lands on `from`
        // again. An empty list never gets here, so n is not zero.
        const int j = ((from + dir * k) % n + n) % n;
        if (list[static_cast<size_t>(j)].Enabled) return j;
    }
    return from;
}

// Draws the chosen entry's highlight behind the item just laid out on channel 1.
void HighlightLastItem(ImDrawList* list) {
    // Merging puts channel 0 under channel 1, so a rectangle added after the text still lies
    // behind it. The caller must have split `list` into two channels, and gets it back on channel
    // 1.
    list->ChannelsSetCurrent(0);
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    min.x = ImGui::GetWindowPos().x;
    max.x = ImGui::GetWindowPos().x + ImGui::GetWindowWidth();
    list->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_HeaderHovered));
    list->ChannelsSetCurrent(1);
}

}  // namespace

MenuCursor FirstMenuCursor(const std::vector<std::vector<BarEntry>>& menus) {
    if (menus.empty()) return {};
    return MenuCursor{0, FirstEnabled(menus[0]), -1};
}

// Applies one key to the cursor in place, working on the submenu's entries while one is open and
// on the menu's otherwise. It runs no action and touches no popup: the caller acts on `choose` and
// `close`, which are reset on each call.
void MoveMenuCursor(MenuCursor& c, const std::vector<std::vector<BarEntry>>& menus, MenuKey key, bool& choose,
                    bool& close) {
    choose = close = false;
    const int count = static_cast<int>(menus.size());
    // This also catches an empty `menus`. Past this point count is at least 1, which the index
    // below and the modulo in toMenu rely on.
    if (c.Menu < 0 || c.Menu >= count) {
        c = {};
        close = true;
        return;
    }
    const std::vector<BarEntry>& menu = menus[static_cast<size_t>(c.Menu)];
    const BarEntry* entry = c.Entry >= 0 && c.Entry < static_cast<int>(menu.size()) ? &menu[static_cast<size_t>(c.Entry)] : nullptr;
    // A submenu position counts only on an entry that has children; otherwise the keys act on the
    // menu itself.
    const bool inSub = c.Sub >= 0 && entry && !entry->Children.empty();
    const std::vector<BarEntry>& list = inSub ? entry->Children : menu;
    // A reference into the cursor, so the arrows, Home and End write straight to the level they
    // move in.
    int& at = inSub ? c.Sub : c.Entry;
    auto toMenu = [&](int dir) {
        // Goes round the ends: with two menus, Left from menu 0 gives (-1 % 2 + 2) % 2 = 1.
        c.Menu = ((c.Menu + dir) % count + count) % count;
        c.Entry = FirstEnabled(menus[static_cast<size_t>(c.Menu)]);
        c.Sub = -1;
    };
    const bool opensSub = !inSub && entry && entry->Enabled && !entry->Children.empty();
    switch (key) {
        case MenuKey::Up: at = StepEnabled(list, at, -1); break;
        case MenuKey::Down: at = StepEnabled(list, at, +1); break;
        case MenuKey::Home: at = FirstEnabled(list); break;
        case MenuKey::End: at = LastEnabled(list); break;
        case MenuKey::Left:
            if (inSub) c.Sub = -1;
            else toMenu(-1);
            break;
        case MenuKey::Right:
            // With no enabled child, Sub stays at -1 and the cursor remains on the parent entry.
            // Right on a plain entry, or from inside a submenu, goes on to the next menu.
            if (opensSub) c.Sub = FirstEnabled(entry->Children);
            else toMenu(+1);
            break;
        case MenuKey::Choose:
            if (opensSub) {
                // Enter on a submenu's parent opens it and is not reported as a choice.
                c.Sub = FirstEnabled(entry->Children);
            } else if (at >= 0 && list[static_cast<size_t>(at)].Enabled) {
                // The cursor is left on the chosen entry; clearing it is the caller's work.
                choose = close = true;
            }
            break;
        case MenuKey::Back:
            // Goes back one level at a time: first out of the submenu, then out of the menus.
            if (inSub) c.Sub = -1;
            else close = true;
            break;
    }
}

void MenuBar::Start() {
    IMGUI_CHECKVERSION();
    Gui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without file names ImGui keeps no settings or log file on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The dialogs' fields and buttons answer Tab, the arrows and Enter; the bar's menus
    // follow the keyboard by a cursor of their own.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::StyleColorsLight();
    // Kept unscaled, as the starting point for every change of scale.
    BaseStyle = ImGui::GetStyle();
    std::string fontWarning;  // the glyph source reports the same face's problems
    // Without a face FontFile stays empty, and LoadFonts falls back to ImGui's built-in font.
    if (std::optional<FontFace> face = ChooseUiFontFace(PreferredFontPatterns(), fontWarning)) {
        FontFile = face->File;
        FontIndex = face->Index;
    }
    ImFontGlyphRangesBuilder ranges;
    ranges.AddRanges(io.Fonts->GetGlyphRangesDefault());
    // Only the captions' glyphs beyond Latin: the atlas stays small at every scale.
    ranges.AddText(AllCaptions().c_str());
    // Built into a member because ImGui keeps the pointer to the ranges and does not copy them;
    // they must live as long as the fonts.
    ranges.BuildRanges(&GlyphRanges);
    LoadFonts();
    // The bar's height follows its font, the fallback's too.
    const float fontPixels = io.Fonts->ConfigData.empty() ? MenuFontPixels : io.Fonts->ConfigData[0].SizePixels;
    // The font was made at the bar's scale, so that is divided out first. With ImGui's default
    // vertical padding of 3, a 16 pixel font gives 16 + 2 * 3 = 22, and the 13 pixel fallback
    // gives 19.
    BaseBarHeight = static_cast<int>(fontPixels / static_cast<float>(Scale) + BaseStyle.FramePadding.y * 2);
    BarHeight = BaseBarHeight * Scale;
}

// The font made at the bar's scale, so that it stays crisp, and the style's sizes with it.
void MenuBar::LoadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFont* font = nullptr;
    if (!FontFile.empty()) {
        ImFontConfig config;
        config.FontNo = FontIndex;
        font = io.Fonts->AddFontFromFileTTF(FontFile.c_str(), MenuFontPixels * static_cast<float>(Scale), &config,
                                            GlyphRanges.Data);
    }
    // Reached when no face was chosen or its file gave no font, so the atlas holds at least one
    // font.
    if (!font) {
        ImFontConfig config;
        config.SizePixels = 13.0f * static_cast<float>(Scale);
        io.Fonts->AddFontDefault(&config);
    }
    // ScaleAllSizes multiplies whatever sizes it finds, so it has to start from the unscaled
    // style: going from scale 2 to 3 without this would leave sizes 6 times the base.
    ImGui::GetStyle() = BaseStyle;
    ImGui::GetStyle().ScaleAllSizes(static_cast<float>(Scale));
    // The backend's texture still holds the old glyphs and is made again from the new atlas.
    // Before a renderer is attached there is none to replace.
    if (GuiRenderer) {
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        ImGui_ImplSDLRenderer_CreateFontsTexture();
    }
    FontsDue = false;
}

// Only notes the new scale, with anything below 1 taken as 1; the fonts wait for the next Build,
// since they cannot change within a frame. The height changes at once, so that a layout made
// before that build already has the right room.
void MenuBar::SetUiScale(int scale) {
    scale = std::max(1, scale);
    if (scale == Scale) return;
    Scale = scale;
    FontsDue = true;
    BarHeight = BaseBarHeight * Scale;
    Touch();
}

// Takes the values without marking them as chosen, so what the host sets here does not come back
// through TakeVolumeChoice or TakeLanguageChoice. The panels get their language here too, so one
// picked in the menu reaches them when the host passes it back.
void MenuBar::SetChoices(int volume, Language language) {
    if (volume != Volume || language != Language_) Touch();
    Volume = volume;
    Language_ = language;
    for (HostPanel* p : Panels) p->Lang = language;
}

void MenuBar::OpenFirstMenu() {
    // The entry stays open at -1 because the menus may have changed since the last build; TakeKey
    // or Build, whichever comes first, puts it on the first enabled one.
    Cursor = MenuCursor{0, -1, -1};
    PointerIgnored = true;
    // The resting place is remembered so that a motion event reporting the same spot does not
    // count as a move.
    SDL_GetMouseState(&PointerAtOpenX, &PointerAtOpenY);
    Touch();
}

bool MenuBar::TakeKey(SDL_Keycode key) {
    if (Cursor.Menu < 0) return false;
    MenuKey k;
    switch (key) {
        case SDLK_UP: k = MenuKey::Up; break;
        case SDLK_DOWN: k = MenuKey::Down; break;
        case SDLK_LEFT: k = MenuKey::Left; break;
        case SDLK_RIGHT: k = MenuKey::Right; break;
        case SDLK_HOME: k = MenuKey::Home; break;
        case SDLK_END: k = MenuKey::End; break;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: k = MenuKey::Choose; break;
        case SDLK_ESCAPE: k = MenuKey::Back; break;
        default: return false;
    }
    // A key can arrive before Build has placed the cursor on an entry.
    if (Cursor.Entry < 0 && Cursor.Menu < static_cast<int>(Laid.size()))
        Cursor.Entry = FirstEnabled(Laid[static_cast<size_t>(Cursor.Menu)]);
    const MenuCursor before = Cursor;
    bool choose = false, close = false;
    MoveMenuCursor(Cursor, Laid, k, choose, close);
    if (choose) {
        // Only the place is noted: the kept menus carry no actions, so the next Build looks the
        // entry up in a fresh layout and runs it there.
        Chosen = before;
        ChooseDue = true;
    }
    if (close) {
        Cursor = {};
        PopupsCloseDue = true;
    }
    // Set for every way out of a submenu, Right to the next menu included. If all popups are to
    // close as well, Build does that instead.
    if (before.Sub >= 0 && Cursor.Sub < 0) SubCloseDue = true;
    Touch();
    return true;
}

// Needs the context from Start. The result is remembered so that Stop shuts down only a backend
// that came up.
bool MenuBar::AttachWindow(SDL_Window* window, std::string& error) {
    GuiPlatform = ImGui_ImplSDL2_InitForSDLRenderer(window);
    if (!GuiPlatform) error = "cannot start the menu bar";
    return GuiPlatform;
}

// Goes in the reverse order of the setup, because both backends keep their data in the context.
// Each handle is cleared, so a second call, as from the destructor, finds nothing left to free.
void MenuBar::Stop() {
    DetachRenderer();
    if (GuiPlatform) ImGui_ImplSDL2_Shutdown();
    GuiPlatform = false;
    if (Gui) ImGui::DestroyContext(Gui);
    Gui = nullptr;
}

// Lets go of the previous renderer first. A null renderer leaves the bar detached and gives false.
bool MenuBar::AttachRenderer(SDL_Renderer* renderer) {
    DetachRenderer();
    GuiRenderer = renderer && ImGui_ImplSDLRenderer_Init(renderer);
    Touch();
    return GuiRenderer;
}

// Has to run while the renderer still exists, because the texture belongs to it and goes with it.
// Clearing Valid makes the next cached Draw fill a new texture.
void MenuBar::DetachRenderer() {
    if (GuiRenderer) ImGui_ImplSDLRenderer_Shutdown();
    GuiRenderer = false;
    if (Texture) SDL_DestroyTexture(Texture);
    Texture = nullptr;
    Valid = false;
}

void MenuBar::HandleEvent(const SDL_Event& e) {
    const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    // The keyboard in the menus is the bar's cursor's alone.
    if (!(key && KeyboardInMenus())) ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // The pointer takes the menus over once it moves.
            if (PointerIgnored && (e.motion.x != PointerAtOpenX || e.motion.y != PointerAtOpenY)) {
                // Only the keyboard's cursor goes; the dropped-down menu stays open for the mouse.
                PointerIgnored = false;
                Cursor = {};
            }
            Touch();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A click hands the menus to the pointer even when it has not moved.
            PointerIgnored = false;
            Cursor = {};
            Touch();
            break;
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
    // Begins hidden in either mode; Build reveals the bar again when there is reason to.
    AutoHide = hide;
    Revealed = false;
    Touch();
}

bool MenuBar::DueForBuild(Clock::time_point now) const {
    // Open menus and notices need a build each time, as they change without a Touch. A menu that
    // was open at the last Draw counts too, so that its closing gets built.
    return FramesDue > 0 || Open || OpenWhenDrawn || NoticeOn || !Notices.Waiting.empty() || !Valid ||
           now - LastBuilt >= RebuildEvery;
}

// The menus as they stand; what an entry does when chosen goes to `out` or to the bar's choices.
std::vector<std::vector<BarEntry>> MenuBar::LayOutMenus(std::vector<InputEvent>& out) {
    // The actions hold `out` by reference, so they must not outlive the Build call that passed it
    // in; Build strips them before it keeps the layout.
    auto game = [&out](MenuItem item) { return [&out, item] { PushMenu(out, item); }; };
    std::vector<BarEntry> volume;
    for (int step : VolumeSteps)
        volume.push_back(BarEntry{.Label = VolumeCaption(step), .Checked = Volume == step, .Choose = [this, step] {
                                      // The check mark follows at the next layout, and the flag
                                      // holds the choice until TakeVolumeChoice fetches it.
                                      Volume = step;
                                      VolumeChosen = true;
                                  }});
    std::vector<BarEntry> languages;
    for (auto [language, caption] : {std::pair{Language::Japanese, Caption::LanguageJapanese},
                                     std::pair{Language::English, Caption::LanguageEnglish}})
        languages.push_back(BarEntry{.Label = caption, .Checked = Language_ == language, .Choose = [this, language] {
                                         Language_ = language;
                                         LanguageChosen = true;
                                     }});
    std::vector<BarEntry> first;
    first.push_back(BarEntry{.Label = Caption::Gotitle, .Shortcut = "F7", .Enabled = Menu.GotitleEnabled,
                             .Choose = game(MenuItem::Gotitle)});
    first.push_back(BarEntry{.Label = Caption::SoundMenu, .SeparatorBefore = true, .Children = volume});
    first.push_back(BarEntry{.Label = Caption::LanguageMenu, .Children = languages});
    for (HostMenuItem* item : HostItems)
        first.push_back(BarEntry{.Label = item->Label, .Shortcut = item->Shortcut,
                                 .Checked = item->Checkable && item->Checked, .Choose = [item] { item->Clicked = true; }});
    first.push_back(BarEntry{.Label = Caption::End, .Shortcut = "Ctrl+Q", .SeparatorBefore = true,
                             .Choose = game(MenuItem::End)});
    std::vector<BarEntry> drawing = {
        BarEntry{.Label = Caption::Shadow, .Checked = Menu.ShadowChecked, .Choose = game(MenuItem::Shadow)},
        BarEntry{.Label = Caption::Circle, .Checked = Menu.CircleChecked, .Choose = game(MenuItem::Circle)},
        BarEntry{.Label = Caption::Wall, .Checked = Menu.WallChecked, .Choose = game(MenuItem::Wall)},
    };
    // The order must match the titles in Build, which are paired with these by index.
    return {first, drawing};
}

void MenuBar::BuildMenu(const std::vector<BarEntry>& entries, int menu, bool keyboard) {
    // Fetched before any submenu begins, since from then on the current window is the submenu's.
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    for (size_t j = 0; j < entries.size(); ++j) {
        const BarEntry& e = entries[j];
        const int at = static_cast<int>(j);
        if (e.SeparatorBefore) ImGui::Separator();
        const char* caption = CaptionOf(e.Label, Language_);
        const bool cursorHere = keyboard && Cursor.Menu == menu && Cursor.Entry == at;
        if (!e.Children.empty()) {
            // The popup goes by the caption, the same string BeginMenu gets below, so opening it
            // here makes that call return true.
            if (cursorHere && Cursor.Sub >= 0 && !ImGui::IsPopupOpen(caption)) ImGui::OpenPopup(caption);
            const bool open = ImGui::BeginMenu(caption, e.Enabled);
            if (cursorHere) HighlightLastItem(list);
            if (open) {
                // A submenu is a window with a draw list of its own, so it needs its own split and
                // merge.
                ImDrawList* sub = ImGui::GetWindowDrawList();
                sub->ChannelsSplit(2);
                sub->ChannelsSetCurrent(1);
                for (size_t k = 0; k < e.Children.size(); ++k) {
                    const BarEntry& c = e.Children[k];
                    if (ImGui::MenuItem(CaptionOf(c.Label, Language_), c.Shortcut, c.Checked, c.Enabled) && c.Choose)
                        c.Choose();
                    if (cursorHere && Cursor.Sub == static_cast<int>(k)) HighlightLastItem(sub);
                }
                sub->ChannelsMerge();
                ImGui::EndMenu();
            }
            continue;
        }
        if (ImGui::MenuItem(caption, e.Shortcut, e.Checked, e.Enabled) && e.Choose) e.Choose();
        if (cursorHere) HighlightLastItem(list);
    }
    list->ChannelsMerge();
}

// The front notice over the bar's row from `left` to the bar's end; wider than that, it
// stands, scrolls to its end and stands again.
void MenuBar::BuildNotice(float left) {
    const uint32_t now =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - NoticeEpoch).count());
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - ImGui::GetStyle().ItemSpacing.x;
    // Zero when the menus already fill the row; the whole text then counts as overflow.
    const float room = std::max(0.0f, right - left);
    const float speed = NoticeScrollPixelsPerSecond * static_cast<float>(Scale);
    const NoticeText* notice = nullptr;
    float overflow = 0;
    // The second try lets the next notice take over in the same frame when the front one has run
    // out.
    for (int tries = 0; tries < 2; ++tries) {
        notice = CurrentNotice(Notices, now, UINT32_MAX);
        if (!notice) break;
        overflow = std::max(0.0f, ImGui::CalcTextSize(notice->In(Language_).c_str()).x - room);
        // Time for both stands and the scroll between: 120 pixels too wide at scale 1 takes 2 *
        // 1500 + 120 * 1000 / 60 = 5000 ms, or NoticeMilliseconds if that is longer.
        const uint32_t lasts = std::max(NoticeMilliseconds, 2 * NoticeStandMilliseconds +
                                                                static_cast<uint32_t>(overflow * 1000 / speed));
        if (NoticeAge(Notices, now) < lasts) break;
        Notices.Waiting.pop_front();
        notice = nullptr;
    }
    if (NoticeOn != (notice != nullptr)) Touch();
    NoticeOn = notice != nullptr;
    if (!notice) return;
    const uint32_t age = NoticeAge(Notices, now);
    const float moving = age > NoticeStandMilliseconds ? static_cast<float>(age - NoticeStandMilliseconds) : 0.0f;
    // In the same example the text has moved 60 pixels at an age of 2500 ms and stops at 120 from
    // 3500 ms on.
    const float offset = std::min(overflow, moving * speed / 1000);
    const float top = ImGui::GetWindowPos().y;
    const float textTop = top + ImGui::GetStyle().FramePadding.y;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Keeps text that has scrolled past `left` from running over the menu titles.
    list->PushClipRect(ImVec2(left, top), ImVec2(right, top + ImGui::GetWindowHeight()), true);
    list->AddText(ImVec2(std::round(left - offset), textTop), NoticeColour, notice->In(Language_).c_str());
    list->PopClipRect();
}

// Runs one whole ImGui frame. Requests to close come first, then the keyboard's choice, then the
// menus, the notice and the panels, and last whether the bar is open and revealed. Clicks act
// while the entries are laid out, so `out` is complete on return.
bool MenuBar::Build(SDL_Window* window, std::vector<InputEvent>& out) {
    LastBuilt = Clock::now();
    // Counted down before the work, so that a Touch during this build still gets its full number
    // of frames.
    if (FramesDue > 0) --FramesDue;
    // Must come before NewFrame: ImGui locks the font atlas while a frame is under way.
    if (FontsDue) LoadFonts();
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // SDL's global pointer position can lag behind (it is cached between raw X events,
    // which synthetic pointers such as Xvfb's never send); inside the window, the local one is exact.
    int pointerY = -1;
    if (PointerIgnored) {
        // ImGui reads this position as "no mouse", so a menu under the resting pointer does not
        // open against the keyboard's. pointerY stays -1 and does not reveal a hidden bar either.
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    } else if (SDL_GetMouseFocus() == window) {
        int x = 0;
        SDL_GetMouseState(&x, &pointerY);
        ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(pointerY));
    }
    // Alt is ours: the menus open on its release, not on ImGui's own layer switch.
    ImGui::GetIO().KeyAlt = false;
    ImGui::NewFrame();
    const bool anyPopup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    // At most one of these closes anything, the widest request first.
    if (CloseRequested) {
        // With only a panel shown there is no popup to close, and ImGui asserts on closing none.
        if (anyPopup) ImGui::ClosePopupToLevel(0, false);
        for (HostPanel* p : Panels) p->Shown = false;
        Cursor = {};
    } else if (PopupsCloseDue && anyPopup) {
        ImGui::ClosePopupToLevel(0, false);
    } else if (SubCloseDue && ImGui::GetCurrentContext()->OpenPopupStack.Size > 1) {
        // Level 1 keeps the menu itself and closes what was opened from it, hence the test for
        // more than one open popup.
        ImGui::ClosePopupToLevel(1, false);
    }
    // Dropped even when nothing was open, so that an old request cannot close a menu opened later.
    CloseRequested = PopupsCloseDue = SubCloseDue = false;
    std::vector<std::vector<BarEntry>> menus = LayOutMenus(out);
    if (ChooseDue) {
        // The keyboard's choice acts as a click on the entry would.
        ChooseDue = false;
        // The place was noted against an earlier layout, so its indices and the entry's Enabled
        // are checked again in this one.
        if (Chosen.Menu >= 0 && Chosen.Menu < static_cast<int>(menus.size())) {
            const auto& menu = menus[static_cast<size_t>(Chosen.Menu)];
            if (Chosen.Entry >= 0 && Chosen.Entry < static_cast<int>(menu.size())) {
                const BarEntry& e = menu[static_cast<size_t>(Chosen.Entry)];
                const BarEntry* pick = &e;
                if (Chosen.Sub >= 0 && Chosen.Sub < static_cast<int>(e.Children.size()))
                    pick = &e.Children[static_cast<size_t>(Chosen.Sub)];
                if (pick->Enabled && pick->Choose) pick->Choose();
            }
        }
    }
    if (Cursor.Menu >= 0 && Cursor.Menu < static_cast<int>(menus.size()) && Cursor.Entry < 0)
        Cursor.Entry = FirstEnabled(menus[static_cast<size_t>(Cursor.Menu)]);
    const bool keyboard = Cursor.Menu >= 0;
    bool open = false;
    if (ImGui::BeginMainMenuBar()) {
        const Caption titles[] = {Caption::GameMenu, Caption::DrawingMenu};
        for (size_t i = 0; i < menus.size() && i < std::size(titles); ++i) {
            const char* title = CaptionOf(titles[i], Language_);
            // The keyboard's menu drops down whatever the pointer rests on.
            if (keyboard && Cursor.Menu == static_cast<int>(i) && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
            if (ImGui::BeginMenu(title)) {
                BuildMenu(menus[i], static_cast<int>(i), keyboard);
                ImGui::EndMenu();
            }
        }
        // Asked again because the menus above may have opened or closed a popup since anyPopup was
        // read.
        open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        BuildNotice(ImGui::GetCursorScreenPos().x + ImGui::GetStyle().ItemSpacing.x * 2);
        // The height ImGui really gave the bar replaces the one worked out from the font.
        BarHeight = static_cast<int>(ImGui::GetWindowSize().y);
        ImGui::EndMainMenuBar();
    }
    // What the keyboard moves over next time: the layout, without what it does.
    for (auto& menu : menus)
        for (BarEntry& e : menu) {
            e.Choose = nullptr;
            for (BarEntry& c : e.Children) c.Choose = nullptr;
        }
    Laid = std::move(menus);
    for (HostPanel* p : Panels) {
        if (!p->Shown) continue;
        p->Draw();
        // Read again after Draw, in which a panel may have closed itself.
        open = open || p->Shown;
    }
    if (!open && keyboard && !ChooseDue) open = true;  // the keyboard's menu drops down next frame
    // Compared with the previous build, so the caller hears of an opening once and not on every
    // frame the menu stays down.
    const bool opened = open && !Open;
    // Closed: the keyboard goes back to the game, not to the bar's own navigation.
    if (!open && Open) ImGui::SetWindowFocus(nullptr);
    if (!open) PointerIgnored = false;
    Open = open;
    if (AutoHide) {
        // A hidden bar needs the pointer at the very edge, but once shown it stays while the
        // pointer is anywhere over it: with a height of 22, a pointer at y = 10 keeps the bar but
        // does not call it up.
        const bool nearTop = pointerY >= 0 && pointerY < (Revealed ? BarHeight : RevealEdge);
        const bool notice = NoticeOn && RoomAbove >= BarHeight;
        if (Revealed != (open || nearTop || notice)) Touch();
        Revealed = open || nearTop || notice;
    }
    ImGui::Render();
    return opened;
}

// Gathers the frame's vertices, indices, clip rectangles and element counts as bytes and compares
// them with those last drawn. When it gives true the new bytes have already replaced the old ones,
// so the caller must redraw the texture.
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
    // With a stale texture even identical bytes count as changed.
    if (Valid && Scratch == Drawn) return false;
    Drawn.swap(Scratch);
    return true;
}

// Draws the last built frame and can be called again without a new Build. It goes straight to the
// renderer when uncached or open, and through the texture otherwise; the straight way adds nothing
// to `updated`.
void MenuBar::Draw(SDL_Renderer* renderer, int width, bool whole, bool built, bool cached,
                   std::vector<SDL_Rect>& updated) {
    OpenWhenDrawn = Open;
    ImDrawData* gui = ImGui::GetDrawData();
    // There is no draw data until the first Build has rendered.
    if (!gui) return;
    if (!cached || Open) {
        // A GPU draws everything every frame; a dropped-down menu lies over the picture.
        ImGui_ImplSDLRenderer_RenderDrawData(gui);
        // With `cached`, the texture is out of date once an open menu has been drawn and must be
        // checked after it closes. Without it no texture is in use, and leaving Valid false would
        // make the bar due for a build every time.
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
        // Without a texture the bar is drawn directly and its area still reported. Valid stays
        // false, and the next closed, cached Draw tries again.
        if (!Texture) {
            ImGui_ImplSDLRenderer_RenderDrawData(gui);
            updated.push_back(SDL_Rect{0, 0, width, BarHeight});
            return;
        }
    }
    // Comparing the whole geometry has a cost, so it is left out when neither the frame nor the
    // texture can have changed.
    const bool changed = (built || !Valid) && Changed(*gui);
    if (changed) {
        SDL_SetRenderTarget(renderer, Texture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(gui);
        // Null makes the window the target again; otherwise the copy below would go into the
        // texture itself.
        SDL_SetRenderTarget(renderer, nullptr);
        Valid = true;
    }
    // When nothing changed and the whole picture is not asked for, the bar's pixels from before
    // are left as they are.
    if (changed || whole) {
        const SDL_Rect bar{0, 0, width, BarHeight};
        SDL_RenderCopy(renderer, Texture, nullptr, &bar);
        updated.push_back(bar);
    }
}
