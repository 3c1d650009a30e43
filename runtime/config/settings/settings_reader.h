/* Reading settings.toml forgivingly: a key of the wrong type, a value out of range or an
 * unknown word is dropped without a message and its field keeps the default. */
#ifndef VT_CONFIG_SETTINGS_READER_H
#define VT_CONFIG_SETTINGS_READER_H

#include <filesystem>

#include "config/settings/settings_record.h"

// The defaults when the path is empty or nothing is there; `load_failed` (and nothing
// else taken) when the file cannot be opened or is not valid TOML, `syntax_error` also
// in the second case. Never throws for
// the file's contents and never writes.
user_settings load_settings_toml(const std::filesystem::path& path);

#endif
