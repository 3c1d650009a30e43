/*
 * Turns paths written in a game.toml into absolute ones, and finds the folder they start from by
 * probing the file system upward from that file.
 */
#include "config/project_dir.h"

namespace fs = std::filesystem;

fs::path resolve_path(const fs::path& base, const fs::path& p) {
    if (p.is_absolute()) return p;
    fs::path joined = base / p;
    return joined.is_absolute() ? joined : fs::absolute(joined);
}

fs::path check_project_dir(const fs::path& config_path) {
    const fs::path own = config_path.parent_path();
    if (fs::exists(own / "licenses" / "morvelant-LICENSE")) return own;

    constexpr int kFoldersSearched = 8;
    fs::path dir = own;
    for (int i = 0; i < kFoldersSearched; ++i) {
        for (const char* marker : {".gitignore", ".git", "CMakeLists.txt"})
            if (fs::exists(dir / marker)) return dir;
        const fs::path parent = dir.parent_path();
        // parent_path() of a root is the root itself, so equality ends the climb.
        if (parent == dir) break;  // the root was the last one
        dir = parent;
    }
    return own;
}
