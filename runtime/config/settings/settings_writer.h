/* Writing settings.toml back: the present keys in one fixed order under a fixed header,
 * CR LF line ends, replacing the file atomically. Comments, unknown keys and a
 * hand-made order do not survive a rewrite; hand-edited values of known keys do. */
#ifndef VT_CONFIG_SETTINGS_WRITER_H
#define VT_CONFIG_SETTINGS_WRITER_H

#include <filesystem>
#include <ostream>

#include "config/settings/settings_record.h"

// True once the new file is in place. On failure the target is as it was, no
// temporary remains and errno holds the error of the step that failed. A target that
// another program holds is retried every 25 ms, 21 attempts in all; a folder or a
// read-only file there is not. Prints nothing.
bool write_user_settings(const std::filesystem::path& target, const user_settings& settings);

// "<target>.tmp.<pid>.<monotonic ns>.<counter>": the counter is process-wide, so no two
// names made in one process are alike.
std::filesystem::path settings_temp_name(const std::filesystem::path& target);

// How a path key is stored: relative to the settings file's folder when it lies inside
// it, else as given.
std::filesystem::path relative_to_settings_folder(const std::filesystem::path& path,
                                                  const std::filesystem::path& folder);

// The file's text for a settings file in `folder`, the game layer's section included.
void write_settings_text(std::ostream& out, const user_settings& settings, const std::filesystem::path& folder);

#endif
