/* The open-file prompt of the Linux desktop: zenity, else kdialog, found on PATH and
 * started from an argument vector; the chosen path is read from its standard output. */
#ifndef VT_PLATFORM_FILE_PROMPT_H
#define VT_PLATFORM_FILE_PROMPT_H
#include <string>
#include <utility>
#include <vector>

/* Display name and ";"-separated patterns. */
using platform_file_filters = std::vector<std::pair<std::string, std::string>>;

enum platform_prompt_result { PLATFORM_PROMPT_NO_TOOL = -1, PLATFORM_PROMPT_CANCELLED = 0, PLATFORM_PROMPT_CHOSEN = 1 };

/* Runs the prompt and waits for it; *out gets the chosen path. */
platform_prompt_result platform_prompt_file(const std::string& title, const platform_file_filters& filters,
                                            std::string* out);

#endif
