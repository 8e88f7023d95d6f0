/*
 * Lists the kept replays in an ImGui window and passes the chosen one's path to the window that
 * owns the panel. Open fills Entries from Folder and picks the first row; in Draw, clicking a row
 * moves Chosen. A double click or Watch sets Started, which Draw turns into a path in Asked before
 * it closes the panel. Started then stays set until SdlWindow::ActOnHostItems clears it, and
 * TakeReplayRequest reads Asked later.
 */
#include "hosts/desktop/replays_panel.h"

#include <imgui.h>

#include "game/theatre_controls.h"

namespace {
constexpr float ReplaysPanelWidth = 560;
constexpr float ReplaysListHeight = 260;
}  // namespace

void ReplaysPanel::Open() {
    // With no folder known nothing is listed, and Chosen becomes -1, which keeps Watch from
    // starting anything.
    Entries = Folder.empty() ? std::vector<KeptReplayEntry>{} : ListKeptReplays(Folder);
    Chosen = Entries.empty() ? -1 : 0;
    Shown = true;
}

void ReplaysPanel::Draw() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(ReplaysPanelWidth, 0), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    bool open = true;
    if (!ImGui::Begin("Replays", &open, flags)) {
        // ImGui needs End after Begin even when Begin returns false.
        ImGui::End();
        return;
    }
    if (Entries.empty()) {
        ImGui::TextWrapped("No replays kept yet in %s", Folder.empty() ? "(no folder)" : Folder.c_str());
    } else if (ImGui::BeginTable("replays", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY,
                                 ImVec2(0, ReplaysListHeight))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        for (const char* column : {"when", "mode", "players", "length", "result"}) ImGui::TableSetupColumn(column);
        ImGui::TableHeadersRow();
        for (int i = 0; i < static_cast<int>(Entries.size()); ++i) {
            const KeptReplayEntry& e = Entries[static_cast<size_t>(i)];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // The row number keeps the ids apart when two rows show the same text.
            ImGui::PushID(i);
            const std::string when = e.When + (e.Number > 1 ? " (" + std::to_string(e.Number) + ")" : "");
            if (ImGui::Selectable(when.c_str(), Chosen == i, ImGuiSelectableFlags_SpanAllColumns |
                                                                 ImGuiSelectableFlags_AllowDoubleClick)) {
                Chosen = i;
                if (ImGui::IsMouseDoubleClicked(0)) Started = true;
            }
            ImGui::PopID();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(e.Mode.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(e.Players.c_str());
            ImGui::TableNextColumn();
            // The temporary string lives until this call returns; a length of 0 shows as "?".
            ImGui::TextUnformatted(e.Length ? TheatreTime(e.Length).c_str() : "?");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(e.Result.c_str());
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Watch") && Chosen >= 0) Started = true;
    ImGui::SameLine();
    if (ImGui::Button("Close")) open = false;
    ImGui::End();
    // Chosen indexes Entries, so its range is checked here; without a valid choice Started is
    // cleared and no path is asked for.
    if (Started && Chosen >= 0 && Chosen < static_cast<int>(Entries.size())) {
        Asked = Folder + "/" + Entries[static_cast<size_t>(Chosen)].Name;
        open = false;
    } else {
        Started = false;
    }
    if (!open) Shown = false;
}
