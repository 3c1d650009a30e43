/* Where a game.toml's paths are resolved from. */
#ifndef VT_CONFIG_PROJECT_DIR_H
#define VT_CONFIG_PROJECT_DIR_H

#include <filesystem>

// p when absolute, else base/p, made absolute against the working directory when
// still relative. Not normalised: "." and ".." stay as written.
std::filesystem::path resolve_path(const std::filesystem::path& base, const std::filesystem::path& p);

// The project directory of an absolute game.toml path: its own folder in the
// installed layout (licenses/morvelant-LICENSE beside it), else the nearest of that
// folder and its seven parents holding .gitignore, .git or CMakeLists.txt, else its
// own folder. File-system errors other than "not found" pass through.
std::filesystem::path check_project_dir(const std::filesystem::path& config_path);

#endif
