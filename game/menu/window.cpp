// Opening and closing the menu, the settings window with its nine tabs and the options
// hint that the game's own OPTIONS entries open.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "game/controls/controls.h"
#include "game/menu/menu_internal.h"
#include "game/neighbours/neighbours.h"
#include "game/selection/selection.h"
#include "game/settings/live.h"
#include "host/session/disc_picker.h"
#include "renderer_gl/thread/render_thread.h"

namespace vantorque::menu {

namespace {

constexpr float kDefaultWidth = 880, kDefaultHeight = 640;
constexpr int kPickerBytes = 4096;

// The pages are drawn by their own files once they exist; each tab is here already.
constexpr const char* kTabs[] = {"Controls", "Display", "Enhancements", "Audio",       "Experimental",
                                 "Language", "System",  "Debug",        "Achievements"};

// Shared by set_open and open_options_hint. The capture state is recorded before the mouse is
// released, because close_menu decides from that record whether to capture it again.
void open_steps() {
    MenuState& m = mutable_state();
    selection::cancel_wheel();
    m.mouse_was_captured = controls::mouse_captured() != 0;
    if (m.mouse_was_captured) controls::menu_capture(0);
    m.open = true;
}

// Polled on each draw of the settings window. The buffer is read only when the result is 1; on any
// other result it is still uninitialised.
void take_disc_pick() {
    char path[kPickerBytes];
    if (host_disc_picker_result(path, sizeof path) == 1) settings::record_language_disc(path);
}

// The first size on a new display: the saved menu size, or 880 x 640, within the display
// less 32 and never below Dear ImGui's least window size.
void size_for_display(MenuState& m, ImVec2 display) {
    const SettingsMenuSize& saved = settings::live_settings.game.settings_menu_size;
    const ImVec2 least = ImGui::GetStyle().WindowMinSize;
    const float want_w = saved.width > 0 ? float(saved.width) : kDefaultWidth;
    const float want_h = saved.height > 0 ? float(saved.height) : kDefaultHeight;
    // With nothing saved, an 800 x 600 display gives 768 x 568, while 1920 x 1080 gives the full
    // 880 x 640.
    ImGui::SetNextWindowSize(ImVec2(std::min(std::max(display.x - 32, least.x), want_w),
                                    std::min(std::max(display.y - 32, least.y), want_h)),
                             ImGuiCond_Always);
    // Remembering the display stops the forced size after one frame; otherwise ImGuiCond_Always
    // would undo the user's resizing on every draw.
    m.last_display_size[0] = display.x;
    m.last_display_size[1] = display.y;
}

// Treats a size that differs from the last draw's as the user's own. A frame on which the display
// changed is left out, since size_for_display set that size, and a last width of 0 counts as no
// earlier size. Must run between Begin and End.
void keep_user_size(MenuState& m, bool display_changed) {
    const ImVec2 size = ImGui::GetWindowSize();
    if (!display_changed && m.last_window_size[0] > 0 &&
        (size.x != m.last_window_size[0] || size.y != m.last_window_size[1])) {
        settings::live_settings.game.settings_menu_size = {int32_t(std::lround(size.x)), int32_t(std::lround(size.y))};
        settings::menu_size_changed = true;
    }
    // Stored on a display change too, so that the forced size becomes the new baseline and is not
    // taken for a user's resize on the next frame.
    m.last_window_size[0] = size.x;
    m.last_window_size[1] = size.y;
}

void window_contents() {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("Press ` to toggle");
    ImGui::TextDisabled("Escape closes the menu");
    ImGui::TextColored(ImVec4(1.0f, 0.73f, 0.25f, 1.0f), "The game is not paused while this menu is open");
    ImGui::PopTextWrapPos();
    // Dear ImGui wants EndTabBar and EndTabItem only after their Begin returned true, hence the
    // early return.
    if (!ImGui::BeginTabBar("VantorqueDevTabs")) return;
    for (const char* tab : kTabs)
        if (ImGui::BeginTabItem(tab)) ImGui::EndTabItem();
    ImGui::EndTabBar();
}

}  // namespace

// Asking for the present state does nothing. Running open_steps twice would read the capture state
// again after the mouse was released and lose the first record.
void set_open(bool want) {
    MenuState& m = mutable_state();
    if (m.open == want) return;
    if (want) open_steps();
    else close_menu();
}

// The one way out for the settings window, the hint and set_open: it drops the hint, saves the
// settings and captures the mouse again only if opening had released it.
void close_menu() {
    MenuState& m = mutable_state();
    m.open = false;
    m.hint = false;
    m.hint_button = -1;
    settings::save();
    if (m.mouse_was_captured) controls::menu_capture(1);
    m.mouse_was_captured = false;
}

// Opens the menu in its hint form. Nothing happens before Dear ImGui is ready or while the menu is
// already open, so an open settings window is never turned into the hint.
void open_options_hint() {
    render_thread_sync_framework("options hint");
    MenuState& m = mutable_state();
    if (!m.imgui_ready || m.open) return;
    m.hint = true;
    m.hint_button = -1;
    open_steps();
}

void draw_settings_window() {
    MenuState& m = mutable_state();
    take_disc_pick();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const bool display_changed = display.x != m.last_display_size[0] || display.y != m.last_display_size[1];
    // The size must be set before Begin, as it applies to the next window begun.
    if (display_changed) size_for_display(m, display);
    bool keep_open = true;
    if (ImGui::Begin("Vantorque Settings", &keep_open, ImGuiWindowFlags_NoCollapse)) {
        keep_user_size(m, display_changed);
        window_contents();
    }
    // Unlike the tab calls, End must follow Begin whatever Begin returned.
    ImGui::End();
    if (!keep_open && m.open) close_menu();
}

void draw_options_hint() {
    MenuState& m = mutable_state();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The scale follows the display's height: 720 or less gives 1, 1080 gives 1.5, and 2160 or
    // more gives 3.
    const float b = std::clamp(display.y / 720.0f, 1.0f, 3.0f);
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), display, IM_COL32(0, 0, 0, 125));
    const float width = std::min(display.x - 24 * b, 420 * b);
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Equal least and greatest widths fix the width, while the height follows the contents up to
    // the display's.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, display.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16 * b, 14 * b));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("OPTIONS", nullptr, flags)) {
        ImGui::SetWindowFontScale(b);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted("Options are not ready yet");
        ImGui::Spacing();
        ImGui::TextUnformatted("Press ` (below Esc) on your keyboard to open settings");
        ImGui::Spacing();
        ImGui::TextColored(ImVec4(0.95f, 0.78f, 0.3f, 1.0f), "Gamepad navigation in Settings is not supported yet");
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        const bool back = ImGui::Button("Back");
        // Refers to the item submitted last, so it has to stay directly after the Back button.
        ImGui::SetItemDefaultFocus();
        if (back && m.open) close_menu();
        ImGui::SameLine();
        if (ImGui::Button("Open settings")) {
            // Only the hint ends here. The menu stays open and the mouse record is kept for the
            // later close_menu.
            m.hint = false;
            m.hint_button = -1;
        }
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

}  // namespace vantorque::menu
