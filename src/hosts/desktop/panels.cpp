/*
 * Draws the host's Dear ImGui windows: the help, the key bindings and the online dialog. Each Draw
 * builds its window anew from the panel's members and writes clicks and typed text back into them.
 * Outcomes leave as flags and data, such as Changed with Bindings, or Started with Asked, for the
 * owner to act on. Rebinding a key takes two steps: a button in KeysDialog::Draw sets Capturing,
 * and the next key given to TakeKey ends it. OnlineDialog shows either its entry fields or, while
 * Status is set, the progress of a starting session.
 */
#include "hosts/desktop/panels.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "game/platform/platform.h"
#include "hosts/desktop/settings.h"
#include "online/session.h"

namespace {

// Sized to what they hold, so that no caption in either language is cut.
constexpr ImGuiWindowFlags PanelFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_AlwaysAutoResize;

// Must be called just before Begin, as it applies to the next window. The position is set on every
// call because an auto-sized window can change its size; the pivot of 0.5 puts its middle, not its
// corner, at the centre.
void CentreNextWindow() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

// One line of the help's pad table. An empty Match leaves its cell blank. Menus has three cases:
// nullptr shows the translated caption for the arrows, an empty string shows nothing, and other
// text is shown as it stands in both languages.
struct PadRow {
    Caption Button;
    std::optional<Caption> Match;
    const char* Menus;  // the keys' own names, or nullptr for the arrows
};

constexpr PadRow PadRows[] = {
    {Caption::PadDpad, Caption::PadLeftRight, nullptr},
    {Caption::PadSouth, Caption::PadThirdKey, "Space"},
    {Caption::PadEast, std::nullopt, "Shift"},
    {Caption::PadBack, std::nullopt, "Enter"},
    {Caption::PadShoulders, std::nullopt, "Z / C"},
    {Caption::PadStart, Caption::PadPause, ""},
};

}  // namespace

// Goes through the whole map from scancodes to game keys and gathers the names of those that give
// `vk`. With no name found, the caption for no key is returned, so the text shown is not blank.
std::string KeyNamesOf(const KeyMap& keys, uint8_t vk, Language language) {
    std::string names;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (keys[sc] != vk) continue;
        const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
        // The name under the current layout comes first; a key that has none there is called by
        // its physical position instead.
        if (!name || !*name) name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        if (!name || !*name || names.find(name) != std::string::npos) continue;
        names += (names.empty() ? "" : " / ") + std::string(name);
    }
    return names.empty() ? CaptionOf(Caption::KeyNone, language) : names;
}

void HelpPanel::Draw() {
    CentreNextWindow();
    // ImGui wants End after Begin even when Begin returns false, whereas EndTable below belongs
    // only to a BeginTable that returned true.
    if (!ImGui::Begin(CaptionOf(Caption::HelpTitle, Lang), nullptr, PanelFlags)) {
        ImGui::End();
        return;
    }
    size_t count = 0;
    const BindableKey* bindable = BindableKeys(count);
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        // Without a key map the table stays empty and the rest of the help is still drawn.
        for (size_t i = 0; i < count && Keys; ++i) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(CaptionOf(bindable[i].Label, Lang));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(KeyNamesOf(*Keys, bindable[i].Vk, Lang).c_str());
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    ImGui::TextUnformatted(CaptionOf(Caption::HelpShortcuts, Lang));
    ImGui::Spacing();
    if (ImGui::BeginTable("pads", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn(CaptionOf(Caption::PadColumn, Lang));
        ImGui::TableSetupColumn(CaptionOf(Caption::PadMatchColumn, Lang));
        ImGui::TableSetupColumn(CaptionOf(Caption::PadMenusColumn, Lang));
        ImGui::TableHeadersRow();
        for (const PadRow& r : PadRows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(CaptionOf(r.Button, Lang));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(r.Match ? CaptionOf(*r.Match, Lang) : "");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(r.Menus ? r.Menus : CaptionOf(Caption::PadArrows, Lang));
        }
        ImGui::EndTable();
    }
    ImGui::End();
}

// Returns false only when no game key is waiting, so that the key can go on to others. While one
// waits, the key is taken whatever it is; Escape ends the wait and changes nothing, which also
// means that Escape cannot be bound here.
bool KeysDialog::TakeKey(SDL_Keycode key) {
    if (Capturing < 0) return false;
    size_t count = 0;
    const BindableKey* bindable = BindableKeys(count);
    if (key != SDLK_ESCAPE && Bindings) {
        const uint8_t vk = bindable[Capturing].Vk;
        Message.clear();
        // The game key that plays `key` now, and the keys this one plays: they change places.
        uint8_t holder = 0;
        // The keys that play this game key now, in scancode order, each once and at most
        // MostKeysPerGameKey of them.
        std::vector<SDL_Keycode> mine;
        for (int sc = 0; Keys && sc < SDL_NUM_SCANCODES; ++sc) {
            const uint8_t at = (*Keys)[sc];
            const SDL_Keycode named = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
            // A key that already plays this same game key is no swap: holder stays 0, and the key
            // merely becomes the only one bound.
            if (at != 0 && at != vk && named == key) holder = at;
            if (at == vk && named != SDLK_UNKNOWN &&
                std::find(mine.begin(), mine.end(), named) == mine.end() && mine.size() < MostKeysPerGameKey)
                mine.push_back(named);
        }
        if (holder != 0) {
            // The holder's whole list is replaced. If this game key had Z and X and the player
            // presses P, which belongs to another, that other one gets Z and X and this one gets P
            // alone.
            Bindings->Keys[holder] = mine;
            const BindableKey* other = nullptr;
            for (size_t i = 0; i < count; ++i)
                if (bindable[i].Vk == holder) other = &bindable[i];
            // Built from `mine` because Keys still holds the map from before the swap.
            std::string names;
            for (SDL_Keycode k : mine) names += (names.empty() ? "" : " / ") + std::string(SDL_GetKeyName(k));
            if (names.empty()) names = CaptionOf(Caption::KeyNone, Lang);
            Message = FillCaption(Caption::KeySwapped, Lang,
                                  {other ? CaptionOf(other->Label, Lang) : "?", SDL_GetKeyName(key), names});
        }
        Bindings->Keys[vk] = {key};
        Changed = true;
    }
    // Reached by Escape too, so the capture ends with the first key in either case.
    Capturing = -1;
    return true;
}

void KeysDialog::Draw() {
    CentreNextWindow();
    // Cleared by the window's close box or by the Close button; both are handled in one place
    // after End.
    bool open = true;
    if (!ImGui::Begin(CaptionOf(Caption::KeysTitle, Lang), &open, PanelFlags)) {
        ImGui::End();
        return;
    }
    size_t count = 0;
    const BindableKey* bindable = BindableKeys(count);
    // Columns as wide as their texts: no label is cut.
    if (ImGui::BeginTable("bindings", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        for (size_t i = 0; i < count && Keys && Bindings; ++i) {
            const uint8_t vk = bindable[i].Vk;
            // Every row has buttons with the same captions, and ImGui tells widgets apart by
            // label. The row's index makes their ids differ; without it a click could not be
            // matched to its row.
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(CaptionOf(bindable[i].Label, Lang));
            ImGui::TableNextColumn();
            if (Capturing == static_cast<int>(i)) {
                ImGui::TextUnformatted(CaptionOf(Caption::KeyPress, Lang));
            } else {
                ImGui::TextUnformatted(KeyNamesOf(*Keys, vk, Lang).c_str());
            }
            ImGui::TableNextColumn();
            // Pressing this in another row while one waits moves the capture there, since only one
            // index is kept.
            if (ImGui::SmallButton(CaptionOf(Caption::KeyChange, Lang))) Capturing = static_cast<int>(i);
            ImGui::SameLine();
            // An empty list stands for the default keys. When it is empty already, nothing is
            // marked as changed, which spares a rebuild and a save.
            if (ImGui::SmallButton(CaptionOf(Caption::KeyDefault, Lang)) && !Bindings->Keys[vk].empty()) {
                Bindings->Keys[vk].clear();
                Message.clear();
                Changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (!Message.empty()) ImGui::TextUnformatted(Message.c_str());
    if (ImGui::Button(CaptionOf(Caption::Close, Lang))) open = false;
    ImGui::End();
    if (!open) {
        Shown = false;
        // A capture left on would make TakeKey swallow a key after the dialog has gone.
        Capturing = -1;
        Message.clear();
    }
}

namespace {

// The lobby's public games, to join with a click: asked again with the button.
void DrawPublicGames(OnlineDialog& d, const LobbyTarget& lobby) {
    // The list is asked for within the frame that sees the click, then kept in Games and drawn
    // from there until the next click.
    if (ImGui::Button(CaptionOf(Caption::OnlinePublicGames, d.Lang))) {
        std::string error;
        d.GamesMessage.clear();
        if (!ListLobbyGames(lobby, d.Games, 1500, error)) d.GamesMessage = error;
        else if (d.Games.empty()) d.GamesMessage = "no public games wait now";
    }
    // Passed through "%s" so that a percent sign in the message is not read as a format.
    if (!d.GamesMessage.empty()) ImGui::TextWrapped("%s", d.GamesMessage.c_str());
    if (d.Games.empty()) return;
    if (ImGui::BeginListBox("##games", ImVec2(-1, 5 * ImGui::GetTextLineHeightWithSpacing()))) {
        for (const ListedGame& game : d.Games) {
            const std::string code = game.Code.Text();
            const std::string label = code + "  " + game.Name;
            // A click only fills in the code field; joining still takes Start. The row whose code
            // equals the field's text is highlighted, whether it was clicked or typed.
            if (ImGui::Selectable(label.c_str(), code == d.Code)) std::snprintf(d.Code, sizeof d.Code, "%s", code.c_str());
        }
        ImGui::EndListBox();
    }
}

// A session starting: how far it got, the host's code to read out or copy, and a way to give up.
void DrawOnlineStatus(OnlineStatus& status, Language lang) {
    if (!status.Code.empty()) {
        ImGui::TextUnformatted(FillCaption(Caption::OnlineConnectCode, lang, {status.Code}).c_str());
        ImGui::SameLine();
        if (ImGui::Button(CaptionOf(Caption::Copy, lang))) SDL_SetClipboardText(status.Code.c_str());
    }
    ImGui::TextWrapped("%s", status.Phase.c_str());
    // Only raises a flag: the code that runs the start has to read it and stop.
    if (ImGui::Button(CaptionOf(Caption::Cancel, lang))) status.Cancel = true;
}

}  // namespace

// Stores the values asked for as the last good ones, then lets Reopen copy them into the fields,
// so this order matters. Only the chosen way's values are replaced. A host name with port 7777
// becomes one text again, name:7777, as the address field expects it.
void OnlineDialog::Remember(const OnlineStatus& status) {
    Chosen = status.AskedHost ? Way::Host : Way::JoinAddress;
    if (Chosen == Way::JoinAddress) {
        GoodAddress = status.AskedAddress + ":" + std::to_string(status.AskedPort);
    } else {
        GoodPort = status.AskedPort;
        InputDelay = status.AskedInputDelay;
    }
    Reopen();
}

// Only the port and the address have a last good value to return to; the code, the lobby and the
// public name keep what was typed.
void OnlineDialog::Reopen() {
    Port = GoodPort;
    std::snprintf(Address, sizeof Address, "%s", GoodAddress.c_str());
}

void OnlineDialog::Draw() {
    CentreNextWindow();
    bool open = true;
    // While a session starts there is no close box, so the way out is the Cancel button in the
    // status.
    if (!ImGui::Begin(CaptionOf(Caption::OnlineTitle, Lang), Status ? nullptr : &open, PanelFlags)) {
        ImGui::End();
        return;
    }
    if (Status) {
        DrawOnlineStatus(*Status, Lang);
        ImGui::End();
        return;
    }
    // The entry has the keyboard once the dialog shows, its text chosen, and Enter in it
    // starts; after a rejected entry it has the keyboard again, to be mended.
    const bool appearing = ImGui::IsWindowAppearing();
    const Way was = Chosen;
    // RadioButton works on an int, so the way is copied out and back; the enum's values are the
    // buttons' values.
    int way = static_cast<int>(Chosen);
    ImGui::RadioButton(CaptionOf(Caption::OnlineHost, Lang), &way, static_cast<int>(Way::Host));
    ImGui::SameLine();
    ImGui::RadioButton(CaptionOf(Caption::OnlineJoin, Lang), &way, static_cast<int>(Way::JoinAddress));
    ImGui::SameLine();
    ImGui::RadioButton(CaptionOf(Caption::OnlineJoinCode, Lang), &way, static_cast<int>(Way::JoinCode));
    Chosen = static_cast<Way>(way);
    if (Chosen != was) {
        Reopen();  // the other way's rejected entry is not kept
        FieldFocusDue = true;
    }
    // Focus goes to the next widget, so this must stay right before the entry fields. The exchange
    // clears the flag as it is read, so a request is used once and does not hold the keyboard in
    // the field.
    if (appearing || std::exchange(FieldFocusDue, false)) ImGui::SetKeyboardFocusHere();
    if (Chosen == Way::JoinAddress) {
        ImGui::InputText(CaptionOf(Caption::OnlineAddress, Lang), Address, sizeof Address, ImGuiInputTextFlags_AutoSelectAll);
    } else if (Chosen == Way::JoinCode) {
        ImGui::InputText(CaptionOf(Caption::OnlineCode, Lang), Code, sizeof Code, ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CharsUppercase);
    } else {
        ImGui::InputInt(CaptionOf(Caption::OnlinePort, Lang), &Port, 1, 100, ImGuiInputTextFlags_AutoSelectAll);
    }
    // Asks about the last widget drawn, so it must directly follow the entry. Leaving the field by
    // a click or Tab also deactivates it; the check for Enter keeps those from starting a session.
    const bool entered = ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
    if (Chosen == Way::Host) ImGui::SliderInt(CaptionOf(Caption::OnlineInputDelay, Lang), &InputDelay, 0, MaxInputDelay);
    if (Chosen != Way::JoinAddress) ImGui::InputText(CaptionOf(Caption::OnlineLobby, Lang), Lobby, sizeof Lobby);
    LobbyTarget lobby;
    std::string lobbyError;
    const bool lobbyGiven = Lobby[0] != '\0';
    // Parsed again on each frame, so the public games appear as soon as the lobby's text is valid,
    // and lobbyError is at hand when Start is pressed.
    const bool lobbyValid = lobbyGiven && ParseLobbyTarget(Lobby, lobby, lobbyError);
    if (Chosen == Way::Host && lobbyGiven) {
        ImGui::Checkbox(CaptionOf(Caption::OnlineByCode, Lang), &ByCode);
        if (ByCode) ImGui::InputText(CaptionOf(Caption::OnlinePublicName, Lang), PublicName, sizeof PublicName);
    }
    if (Chosen == Way::JoinCode && lobbyValid) DrawPublicGames(*this, lobby);
    if (!Message.empty() && MessageFor == Chosen) ImGui::TextWrapped("%s", Message.c_str());
    if (ImGui::Button(CaptionOf(Caption::Start, Lang)) || entered) {
        MessageFor = Chosen;
        // Begins from defaults, so that no lobby, code or name from an earlier attempt stays in
        // the request.
        Asked = OnlineOptions{};
        Asked.Wanted = true;
        Asked.Host = Chosen == Way::Host;
        Message.clear();
        // ByCode starts out true and keeps its value while its checkbox is hidden, so the lobby
        // field is tested as well. A host with that field empty does not go through a lobby.
        const bool throughLobby = Chosen == Way::JoinCode || (Chosen == Way::Host && lobbyGiven && ByCode);
        if (throughLobby && !lobbyValid) {
            Message = lobbyGiven ? lobbyError : "a code needs a lobby: its HOST:PORT";
        } else if (Chosen == Way::JoinAddress) {
            // The parser also accepts a connect code and then sets ByCode; under this way that
            // counts as a rejected entry.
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
            // InputInt has no limits, and a slider takes typed values beyond its ends, so both
            // numbers are checked before they are narrowed to 16 and 8 bits below.
            Message = "the port is a number from 0 to 65535, the input delay 0 to 8 frames";
        } else if (ByCode && lobbyGiven && PublicName[0] && !ValidPublicName(PublicName)) {
            // An empty public name is accepted, and the name is checked only while its field is on
            // show.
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
        // The good values change only after an accepted entry, so Reopen has something sound to
        // restore after a rejected one.
        if (Started && Chosen == Way::JoinAddress) GoodAddress = Address;
        if (Started && Chosen == Way::Host) GoodPort = Port;
        FieldFocusDue = !Started;  // the entry takes the keyboard back, to be mended
    }
    ImGui::SameLine();
    if (ImGui::Button(CaptionOf(Caption::Cancel, Lang))) open = false;
    ImGui::End();
    // Start leaves the dialog shown, so that the status can take the place of the fields once
    // Status is set.
    if (!open) Shown = false;
}
