// The game's achievements feature for the whole run: it starts a session when a disc is in
// and an account is stored, drives it once per host frame, and turns its events into the
// status line, popups and the progress indicator. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/achievements/event.h"

struct user_settings;

namespace vantorque::achievements {

struct NoticeSettings {
    uint8_t popups = 0;
    uint32_t popup_seconds = 0;
    uint32_t corner = 0;  // 0 top right, 1 top left, 2 bottom right, 3 bottom left
    uint8_t progress = 0;
    uint8_t sound = 0;
};

// Each returns the value it replaced.
bool set_enabled(bool on);
bool request_sign_out();
void apply_settings(const user_settings& settings);
void frame();
bool enabled();
bool hardcore_active();
// "Off" while disabled; cut to the buffer and terminated.
void status_text(char* buffer, int size);
std::string user_name();
NoticeSettings notice_settings();
std::vector<Achievement> achievement_list();
std::shared_ptr<const std::string> badge_png(const std::string& url);
std::vector<Event> take_events();
std::optional<Event> progress_indicator();
// Reaches the overlay whatever the popups setting.
void show_message(const std::string& text);
// Every session is casual, so every load is allowed; reason 0 is a save-state load.
bool state_load_allowed(int reason);
// path: the state file just loaded, or null after a rewind restore.
void state_loaded(const char* path);
void state_saved(const char* path, bool ok);
// Ends every session (queued requests dropped) and forgets the run's state.
void shut_down();

}  // namespace vantorque::achievements
