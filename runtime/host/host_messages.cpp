#include "host/host_messages.h"

#include <cstdio>

#include "platform/file_prompt.h"
#include "platform/sdl/sdl_message.h"
#include "platform/sdl/sdl_window.h"

namespace {

struct message_state {
    bool headless = false;
    bool hidden = false;
    std::string app_title = "Morvelant";
} S;

// The line always; the box only where a player looks at a window, so a headless or
// hidden run never waits on one.
void tell(int kind, const std::string& title, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    if (S.headless || S.hidden) return;
    if (!platform_sdl_message_box(kind, title.c_str(), message.c_str(), nullptr))
        std::fprintf(stderr, "morvelant: the message box could not be shown: %s\n", platform_sdl_error());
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

void host_report_error(const std::string& title, const std::string& message) {
    tell(PLATFORM_SDL_MESSAGE_INFO, title, message);
}
void host_warning_box(const std::string& title, const std::string& message) {
    tell(PLATFORM_SDL_MESSAGE_WARNING, title, message);
}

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
