#include "host/host_messages.h"

#include <cstdio>

#include "platform/file_prompt.h"

namespace {

struct message_state {
    bool headless = false;
    bool hidden = false;
    std::string app_title = "Morvelant";
} S;

void write_line(const std::string& title, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
}

}  // namespace

void host_set_run_mode(bool headless, bool hidden_window) {
    S.headless = headless;
    S.hidden = hidden_window;
}
bool host_is_headless() { return S.headless; }
bool host_window_hidden() { return S.hidden; }
void host_set_app_title(const std::string& title) { S.app_title = title; }
const std::string& host_app_title() { return S.app_title; }

// This build has no window toolkit yet, so the boxes are the standard-error line alone
// whatever the run mode.
void host_report_error(const std::string& title, const std::string& message) { write_line(title, message); }
void host_warning_box(const std::string& title, const std::string& message) { write_line(title, message); }

bool host_prompt_file(const std::string& title, const file_filters& filters, std::filesystem::path* out,
                      const std::string& option_name) {
    if (!S.headless && !S.hidden) {
        std::string chosen;
        const platform_prompt_result r = platform_prompt_file(title, filters, &chosen);
        if (r == PLATFORM_PROMPT_CHOSEN) *out = chosen;
        if (r != PLATFORM_PROMPT_NO_TOOL) return r == PLATFORM_PROMPT_CHOSEN;
    }
    // Without a dialog (headless, hidden, or no prompt tool on this desktop) the player is
    // told which option supplies the file.
    std::fprintf(stderr,
                 "morvelant: headless — cannot prompt for '%s'.\n"
                 "  Supply it on the command line:  %s <path>   (or set it in game.toml).\n",
                 title.c_str(), option_name.c_str());
    return false;
}
