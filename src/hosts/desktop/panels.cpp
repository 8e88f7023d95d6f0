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

namespace {

// The lobby's public games, to join with a click: asked again with the button.
void DrawPublicGames(OnlineDialog& d, const LobbyTarget& lobby) {
    if (ImGui::Button("Public games")) {
        std::string error;
        d.GamesMessage.clear();
        if (!ListLobbyGames(lobby, d.Games, 1500, error)) d.GamesMessage = error;
        else if (d.Games.empty()) d.GamesMessage = "no public games wait now";
    }
    if (!d.GamesMessage.empty()) ImGui::TextWrapped("%s", d.GamesMessage.c_str());
    if (d.Games.empty()) return;
    if (ImGui::BeginListBox("##games", ImVec2(-1, 5 * ImGui::GetTextLineHeightWithSpacing()))) {
        for (const ListedGame& game : d.Games) {
            const std::string code = game.Code.Text();
            const std::string label = code + "  " + game.Name;
            if (ImGui::Selectable(label.c_str(), code == d.Code)) std::snprintf(d.Code, sizeof d.Code, "%s", code.c_str());
        }
        ImGui::EndListBox();
    }
}

// A session starting: how far it got, the host's code to read out or copy, and a way to give up.
void DrawOnlineStatus(OnlineStatus& status) {
    if (!status.Code.empty()) {
        ImGui::Text("connect code: %s", status.Code.c_str());
        ImGui::SameLine();
        if (ImGui::Button("Copy")) SDL_SetClipboardText(status.Code.c_str());
    }
    ImGui::TextWrapped("%s", status.Phase.c_str());
    if (ImGui::Button("Cancel")) status.Cancel = true;
}

}  // namespace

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
        DrawOnlineStatus(*Status);
        ImGui::End();
        return;
    }
    // The entry has the keyboard once the dialog shows, its text chosen, and Enter in it starts.
    const bool appearing = ImGui::IsWindowAppearing();
    int way = static_cast<int>(Chosen);
    ImGui::RadioButton("Host", &way, static_cast<int>(Way::Host));
    ImGui::SameLine();
    ImGui::RadioButton("Join", &way, static_cast<int>(Way::JoinAddress));
    ImGui::SameLine();
    ImGui::RadioButton("Join with a code", &way, static_cast<int>(Way::JoinCode));
    Chosen = static_cast<Way>(way);
    if (appearing) ImGui::SetKeyboardFocusHere();
    if (Chosen == Way::JoinAddress) {
        ImGui::InputText("HOST:PORT", Address, sizeof Address, ImGuiInputTextFlags_AutoSelectAll);
    } else if (Chosen == Way::JoinCode) {
        ImGui::InputText("code", Code, sizeof Code, ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CharsUppercase);
    } else {
        ImGui::InputInt("UDP port", &Port, 1, 100, ImGuiInputTextFlags_AutoSelectAll);
    }
    const bool entered = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    if (Chosen == Way::Host) ImGui::SliderInt("input delay", &InputDelay, 0, MaxInputDelay);
    if (Chosen != Way::JoinAddress) ImGui::InputText("lobby HOST:PORT", Lobby, sizeof Lobby);
    LobbyTarget lobby;
    std::string lobbyError;
    const bool lobbyGiven = Lobby[0] != '\0';
    const bool lobbyValid = lobbyGiven && ParseLobbyTarget(Lobby, lobby, lobbyError);
    if (Chosen == Way::Host && lobbyGiven) {
        ImGui::Checkbox("get a connect code from the lobby", &ByCode);
        if (ByCode) ImGui::InputText("public name (optional)", PublicName, sizeof PublicName);
    }
    if (Chosen == Way::JoinCode && lobbyValid) DrawPublicGames(*this, lobby);
    if (!Message.empty()) ImGui::TextWrapped("%s", Message.c_str());
    if (ImGui::Button("Start") || entered) {
        Asked = OnlineOptions{};
        Asked.Wanted = true;
        Asked.Host = Chosen == Way::Host;
        Message.clear();
        const bool throughLobby = Chosen == Way::JoinCode || (Chosen == Way::Host && lobbyGiven && ByCode);
        if (throughLobby && !lobbyValid) {
            Message = lobbyGiven ? lobbyError : "a code needs a lobby: its HOST:PORT";
        } else if (Chosen == Way::JoinAddress) {
            Started = ParseJoinAddress(Address, Asked, Message) && !Asked.ByCode;
            if (Asked.ByCode) Message = "that is a code: join with a code";
            // The parser speaks of the command line's option.
            if (Message.rfind("--join ", 0) == 0) Message = "the address " + Message.substr(7);
        } else if (Chosen == Way::JoinCode) {
            Asked.ByCode = ParseConnectCode(Code, Asked.Code);
            Asked.Lobby = lobby;
            Started = Asked.ByCode;
            if (!Started) Message = "a code is 8 letters and digits";
        } else if (Port < 0 || Port > 65535 || InputDelay < 0 || InputDelay > MaxInputDelay) {
            Message = "the port is a number from 0 to 65535, the input delay 0 to 8 frames";
        } else if (ByCode && lobbyGiven && PublicName[0] && !ValidPublicName(PublicName)) {
            Message = "a public name is 1 to 24 characters, no control characters";
        } else {
            Asked.Port = static_cast<uint16_t>(Port);
            Asked.InputDelay = static_cast<uint8_t>(InputDelay);
            if (throughLobby) {
                Asked.Lobby = lobby;
                Asked.PublicName = PublicName;
            }
            Started = true;
        }
        if (Started && throughLobby) LobbyChanged = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) open = false;
    ImGui::End();
    if (!open) Shown = false;
}
