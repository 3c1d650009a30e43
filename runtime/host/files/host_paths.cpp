/*
 * Resolves paths around two roots, the program folder and the data folder. The program folder is
 * worked out again on each call, while the data folder is one global that start-up sets; while
 * that is empty, both roots are the same. Where a filesystem query takes an error_code, its
 * failure shows as an empty path, an unchanged one or "not found". The remembered-path pair writes
 * a path relative to the program folder and reads it back against that folder.
 */
#include "host/files/host_paths.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "host/files/atomic_replace.h"
#include "platform/known_folders.h"

namespace {

fs::path g_data_dir;

// An empty result, from a failed lookup or a path without a parent, makes host_exe_dir try its
// next source.
fs::path parent_of_file(const fs::path& file) {
    std::error_code ec;
    const fs::path abs = file.is_absolute() ? file : fs::absolute(file, ec);
    if (ec) return {};
    return abs.parent_path();
}

fs::path make_absolute(const fs::path& p) {
    if (p.is_absolute()) return p;
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return ec ? fs::path() : abs;
}

bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

fs::path host_exe_dir(const char* argv0) {
    char buf[4096];
    if (platform_program_folder(buf, sizeof buf)) return fs::path(buf);
    if (const char* app = std::getenv("APPIMAGE"); app && app[0]) {
        fs::path dir = parent_of_file(app);
        if (!dir.empty()) return dir;
    }
    if (argv0 && argv0[0]) {
        // A bare name such as "game" is made absolute first, so it yields the working folder.
        fs::path dir = parent_of_file(argv0);
        if (!dir.empty()) return dir;
    }
    return ".";
}

fs::path host_data_dir(const char* argv0) { return g_data_dir.empty() ? host_exe_dir(argv0) : g_data_dir; }

void host_set_data_dir(const fs::path& folder) { g_data_dir = folder; }

// Joining an empty path adds the separator: /home/u/data becomes /home/u/data/.
std::string host_data_dir_utf8(const char* argv0) { return (host_data_dir(argv0) / "").string(); }

fs::path host_resolve_path(const fs::path& base, const fs::path& path) {
    if (path.is_absolute()) return path;
    return make_absolute(base / path);
}

fs::path redirect_into_data_dir(const fs::path& path, const char* argv0) {
    return rebase_path(path, host_exe_dir(argv0), host_data_dir(argv0));
}

fs::path host_resolve_data_path(const fs::path& path, const char* argv0) {
    if (path.is_absolute()) return redirect_into_data_dir(path, argv0);
    return host_data_dir(argv0) / path;
}

fs::path config_path_relative_to(const fs::path& path, const fs::path& base) {
    std::error_code ec1, ec2;
    // Both sides are canonicalised, so links and dot segments do not hide that one lies inside the
    // other.
    const fs::path p = fs::weakly_canonical(path, ec1);
    const fs::path b = fs::weakly_canonical(base, ec2);
    if (ec1 || ec2) return path;
    const fs::path rel = p.lexically_relative(b);
    if (rel.empty()) return path;
    // Against /opt/game, /opt/game/iso/a.bin gives iso/a.bin, while /home/a.bin gives
    // ../../home/a.bin, starts with ".." and so is returned as it came.
    if (*rel.begin() == "..") return path;
    return rel;
}

fs::path find_ancestor_containing(const fs::path& start_in, const fs::path& relative) {
    fs::path start = start_in;
    if (!start.is_absolute()) {
        std::error_code ec;
        start = fs::absolute(start, ec);
        if (ec) start = fs::current_path();
    }
    std::error_code ec;
    // A start that is a file, or does not exist, is replaced by its parent before the climb.
    if (!fs::is_directory(start, ec)) start = start.parent_path();
    for (;;) {
        if (exists_quietly(start / relative)) return start;
        const fs::path parent = start.parent_path();
        // A root is its own parent, which ends the loop.
        if (parent.empty() || parent == start) return {};
        start = parent;
    }
}

fs::path resolve_data_file(const std::string& text, const char* argv0) {
    if (text.empty()) return {};
    const fs::path p(text);
    if (p.is_absolute()) return exists_quietly(p) ? p : fs::path();
    const fs::path exe = host_exe_dir(argv0);
    if (exists_quietly(exe / p)) return make_absolute(exe / p);
    const fs::path found = find_ancestor_containing(exe, p);
    if (found.empty()) return {};
    return make_absolute(found / p);
}

fs::path host_find_beside_program(const std::string& name, const char* argv0) {
    return resolve_data_file(name, argv0);
}

fs::path read_remembered_path(const char* argv0, const std::string& file_name) {
    std::ifstream in(host_data_dir(argv0) / file_name);
    if (!in) return {};
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) return {};
    // An absolute path is the player's as written; only a relative one is resolved.
    const fs::path remembered(line);
    if (remembered.is_absolute()) return remembered;
    const fs::path p = host_resolve_path(host_exe_dir(argv0), remembered);
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(p, ec);
    // If canonicalising fails, the resolved path is still returned.
    return ec ? p : canonical;
}

void write_remembered_path(const char* argv0, const std::string& file_name, const fs::path& path) {
    std::string text = config_path_relative_to(path, host_exe_dir(argv0)).string();
    for (char& c : text)
        if (c == '\\') c = '/';
    text += '\n';
    const std::string target = (host_data_dir(argv0) / file_name).string();
    atomic_replace_file(target.c_str(), text.data(), text.size(), nullptr);
}
