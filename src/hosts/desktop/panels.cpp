#include "hosts/desktop/panels.h"

#include <imgui.h>

#include <cstdio>

#include "game/platform/platform.h"
#include "hosts/desktop/settings.h"
#include "online/session.h"

namespace {

constexpr float PanelWidth = 420;

void CentreNextWindow() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(PanelWidth, 0), ImGuiCond_Always);
}

struct PadRow {
    const char* Button;
    const char* Match;
    const char* Menus;
};

constexpr PadRow PadRows[] = {
    {"d-pad, left stick", "left, right", "arrows"},
    {"south button (A)", "third key", "Space"},
    {"east button (B)", "", "Shift"},
    {"Back / Select", "", "Enter"},
    {"shoulders", "", "Z / C"},
    {"Start", "pause", ""},
};

}  // namespace

std::string KeyNamesOf(const KeyMap& keys, uint8_t vk) {
    std::string names;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (keys[sc] != vk) continue;
        const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
        if (!name || !*name) name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        if (!name || !*name || names.find(name) != std::string::npos) continue;
        names += (names.empty() ? "" : " / ") + std::string(name);
    }
    return names.empty() ? "(none)" : names;
}

void HelpPanel::Draw() {
    CentreNextWindow();
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (!ImGui::Begin("Help (any key closes it)", nullptr, flags)) {
        ImGui::End();
        return;
    }
    size_t count = 0;
    const BindableKey* bindable = BindableKeys(count);
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg)) {
        for (size_t i = 0; i < count && Keys; ++i) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(CaptionOf(bindable[i].Label, Lang));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(KeyNamesOf(*Keys, bindable[i].Vk).c_str());
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    ImGui::TextUnformatted("F7 title, Ctrl+Q quit, F10 or Alt menus, F11 fullscreen, F1 help");
    ImGui::Spacing();
    if (ImGui::BeginTable("pads", 3, ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("Pad");
        ImGui::TableSetupColumn("In a match");
        ImGui::TableSetupColumn("On the menus");
        ImGui::TableHeadersRow();
        for (const PadRow& r : PadRows) {
            ImGui::TableNextRow();
            for (const char* cell : {r.Button, r.Match, r.Menus}) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(cell);
            }
        }
        ImGui::EndTable();
    }
    ImGui::End();
}

bool KeysDialog::TakeKey(SDL_Keycode key) {
    if (Capturing < 0) return false;
    size_t count = 0;
    const BindableKey* bindable = BindableKeys(count);
    if (key != SDLK_ESCAPE && Bindings) {
        Bindings->Keys[bindable[Capturing].Vk] = {key};
        Changed = true;
    }
    Capturing = -1;
    return true;
}

void KeysDialog::Draw() {
    CentreNextWindow();
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    bool open = true;
    if (!ImGui::Begin("Keys", &open, flags)) {
        ImGui::End();
        return;
    }
    size_t count = 0;
    const BindableKey* bindable = BindableKeys(count);
    if (ImGui::BeginTable("bindings", 3, ImGuiTableFlags_RowBg)) {
        for (size_t i = 0; i < count && Keys && Bindings; ++i) {
            const uint8_t vk = bindable[i].Vk;
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(CaptionOf(bindable[i].Label, Lang));
            ImGui::TableNextColumn();
            if (Capturing == static_cast<int>(i)) {
                ImGui::TextUnformatted("press a key (Esc: keep)");
            } else {
                ImGui::TextUnformatted(KeyNamesOf(*Keys, vk).c_str());
            }
            ImGui::TableNextColumn();
            if (ImGui::SmallButton("Change")) Capturing = static_cast<int>(i);
            ImGui::SameLine();
            if (ImGui::SmallButton("Default") && !Bindings->Keys[vk].empty()) {
                Bindings->Keys[vk].clear();
                Changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Close")) open = false;
    ImGui::End();
    if (!open) {
        Shown = false;
        Capturing = -1;
    }
}

void OnlineDialog::Draw() {
    CentreNextWindow();
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    bool open = true;
    if (!ImGui::Begin("Online", Status ? nullptr : &open, flags)) {
        ImGui::End();
        return;
    }
    if (Status) {
        ImGui::TextUnformatted(Status->Phase.c_str());
        if (ImGui::Button("Cancel")) Status->Cancel = true;
        ImGui::End();
        return;
    }
    // The entry has the keyboard once the dialog shows, its text chosen, and Enter in it starts.
    const bool appearing = ImGui::IsWindowAppearing();
    if (ImGui::RadioButton("Host", !Join)) Join = false;
    ImGui::SameLine();
    if (ImGui::RadioButton("Join", Join)) Join = true;
    if (appearing) ImGui::SetKeyboardFocusHere();
    if (Join) {
        ImGui::InputText("HOST:PORT", Address, sizeof Address, ImGuiInputTextFlags_AutoSelectAll);
    } else {
        ImGui::InputInt("UDP port", &Port, 1, 100, ImGuiInputTextFlags_AutoSelectAll);
    }
    const bool entered = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    if (!Join) ImGui::SliderInt("input delay", &InputDelay, 0, MaxInputDelay);
    if (!Message.empty()) ImGui::TextWrapped("%s", Message.c_str());
    if (ImGui::Button("Start") || entered) {
        Asked = OnlineOptions{};
        Asked.Wanted = true;
        Asked.Host = !Join;
        Message.clear();
        if (Join) {
            Started = ParseJoinAddress(Address, Asked, Message);
            // The parser speaks of the command line's option.
            if (Message.rfind("--join ", 0) == 0) Message = "the address " + Message.substr(7);
        } else if (Port < 0 || Port > 65535 || InputDelay < 0 || InputDelay > MaxInputDelay) {
            Message = "the port is a number from 0 to 65535, the input delay 0 to 8 frames";
        } else {
            Asked.Port = static_cast<uint16_t>(Port);
            Asked.InputDelay = static_cast<uint8_t>(InputDelay);
            Started = true;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) open = false;
    ImGui::End();
    if (!open) Shown = false;
}
