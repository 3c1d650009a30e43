/* Where the program and the player's files live, and how a configured path is found:
 * the program folder, the player data folder, path resolution against a base, the move
 * of user files out of the program folder, the ancestor search for data files and the
 * remembered-path files (bios.cfg, disc.cfg). */
#ifndef MORVELANT_HOST_PATHS_H
#define MORVELANT_HOST_PATHS_H
#include <filesystem>
#include <string>

#include "launcher/shared/data_folder.h"

namespace fs = std::filesystem;

/* The folder of the running program: its file, else APPIMAGE, else argv[0], else ".". */
fs::path host_exe_dir(const char* argv0);
/* The player data folder once start-up set it, else the program folder. */
fs::path host_data_dir(const char* argv0);
void host_set_data_dir(const fs::path& folder);
/* The data folder as text ending in a separator. */
std::string host_data_dir_utf8(const char* argv0);

/* path when absolute, else base/path made absolute against the working folder. */
fs::path host_resolve_path(const fs::path& base, const fs::path& path);
/* A path inside `from` moved to the same place inside `to`; any other path unchanged:
 * the data folder's rule, shared with the launcher. */
using vantorque::rebase_path;
fs::path redirect_into_data_dir(const fs::path& path, const char* argv0);
/* A settings path: an absolute one redirected into the data folder, a relative one
 * joined to it. */
fs::path host_resolve_data_path(const fs::path& path, const char* argv0);
/* The path relative to base when it lies inside it, else unchanged. */
fs::path config_path_relative_to(const fs::path& path, const fs::path& base);

/* The nearest folder from start upwards holding an entry at `relative`; empty if none. */
fs::path find_ancestor_containing(const fs::path& start, const fs::path& relative);
/* A data file named by a configured text: absolute and existing, or found in the
 * program folder or one of its ancestors; empty when not found. */
fs::path resolve_data_file(const std::string& text, const char* argv0);
/* The file beside the program (or above it), absolute; empty when not found. */
fs::path host_find_beside_program(const std::string& name, const char* argv0);

/* The first line of <data folder>/<file name>, made absolute against the program folder;
 * empty when missing or empty. */
fs::path read_remembered_path(const char* argv0, const std::string& file_name);
/* Replaces <data folder>/<file name> with the path (relative to the program folder when
 * inside it, forward slashes) and a line break, atomically; failures are silent. */
void write_remembered_path(const char* argv0, const std::string& file_name, const fs::path& path);

#endif
