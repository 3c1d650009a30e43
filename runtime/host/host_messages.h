/* Telling the player: the run-mode flags the boxes and the file prompt read, the
 * information and warning boxes (always a standard-error line; a box only with a shown
 * window) and the open-file prompt, which a headless or hidden run refuses with a line
 * naming the command-line option. */
#ifndef MORVELANT_HOST_MESSAGES_H
#define MORVELANT_HOST_MESSAGES_H
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

void host_set_run_mode(bool headless, bool hidden_window);
bool host_is_headless();
bool host_window_hidden();
/* The program's display name ("Morvelant" until start-up names the game). */
void host_set_app_title(const std::string& title);
const std::string& host_app_title();

void host_report_error(const std::string& title, const std::string& message);
void host_warning_box(const std::string& title, const std::string& message);

/* Pairs of display name and ";"-separated patterns. */
using file_filters = std::vector<std::pair<std::string, std::string>>;
/* True with *out set when the player chose a file. */
bool host_prompt_file(const std::string& title, const file_filters& filters, std::filesystem::path* out,
                      const std::string& option_name);

#endif
