/*
 * Matches a disc against the profiles of a package and starts the program that plays it. The
 * shared state sits in cat: loading walks up from the running program to the catalog file, and
 * parsing fills the profiles that later lookups search. When a disc matches this program, the
 * choice is just saved; when it matches another, profile and disc are kept in cat until the
 * handoff starts that program. Loading has to come first, because with no profiles a selection
 * reports that there is nothing to hand off.
 */
#include "host/regional/regional_catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include <toml.hpp>

#include "config/toml_read.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/boot/preboot_survey.h"
#include "devices/disc/disc_mount.h"
#include "platform/atomic_file.h"
#include "platform/spawn.h"

namespace fs = std::filesystem;

namespace {

struct catalog_state {
    std::vector<RegionalProfile> profiles;
    fs::path folder, own;
    bool locked = false;
    // Points into profiles, so it holds only until the next parse refills that vector.
    const RegionalProfile* chosen = nullptr;
    std::string chosen_disc;
    std::string regional_disc;
};
catalog_state cat;

// Compares the files themselves, so two paths that reach one file through links are equal. A file
// that does not exist gives an error and so false, which is why callers compare the paths as well.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

fs::path own_program(const char* argv0) {
    fs::path own = fs::weakly_canonical(fs::absolute(argv0 ? argv0 : ""));
    std::error_code ec;
    // The link names the running file itself, whereas argv[0] may be a bare name found through
    // PATH; argv[0] counts only where the link cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) own = fs::weakly_canonical(self);
    return own;
}

}  // namespace

const std::vector<RegionalProfile>& regional_profiles() { return cat.profiles; }
const fs::path& regional_catalog_folder() { return cat.folder; }
const std::string& regional_disc_path() { return cat.regional_disc; }
void regional_set_disc_path(const std::string& disc) { cat.regional_disc = disc; }

fs::path resolve_profile_backend(const std::string& text) {
    if (text.empty() || fs::path(text).is_absolute()) throw std::runtime_error("Profile backend must be relative");
    // Links and ".." are resolved before the test, so a link inside the package that leads outside
    // is refused too. With the folder /pkg, "bin/us" gives the relative path bin/us and passes,
    // while "../x" gives ../x and throws.
    const fs::path path = fs::weakly_canonical(cat.folder / text);
    const fs::path rel = path.lexically_relative(cat.folder);
    if (rel.empty() || *rel.begin() == "..") throw std::runtime_error("Profile backend escapes package");
    return path;
}

void load_regional_catalog(const char* argv0) {
    cat.own = own_program(argv0);
    fs::path folder = cat.own.parent_path(), found;
    // Looks in the program's own folder and up to three above it: for /a/b/c/d/prog these are
    // /a/b/c/d, /a/b/c, /a/b and /a. The nearest catalog wins.
    for (int level = 0; level < 4 && !folder.empty(); ++level) {
        const fs::path candidate = folder / "regional-launch.toml";
        std::error_code ec;
        const fs::file_status st = fs::status(candidate, ec);
        // A missing file means the search goes on; another error, such as a folder that may not be
        // read, stops the load instead of passing for "no catalog".
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("status", candidate, ec);
        if (fs::is_regular_file(st)) {
            found = folder;
            break;
        }
        const fs::path up = folder.parent_path();
        if (up == folder) break;
        folder = up;
    }
    if (found.empty()) return;
    regional_catalog_parse(found / "regional-launch.toml");
    // Once a catalog is found, this program has to be one of its backends, or the load fails.
    for (const RegionalProfile& p : cat.profiles)
        if (regional_is_this_backend(p)) return;
    throw std::runtime_error("Executable not declared in regional catalog");
}

void regional_catalog_parse(const fs::path& file) {
    // Set before the profiles are read, because resolve_profile_backend resolves against this
    // folder.
    cat.folder = fs::weakly_canonical(file.parent_path());
    cat.profiles.clear();
    const toml::value root = toml_read_file(cat.folder / file.filename());
    cat.locked = root.is_table() && root.contains("disc_selection_locked") &&
                 root.at("disc_selection_locked").is_boolean() && root.at("disc_selection_locked").as_boolean();
    const toml::array& list = toml::find<toml::array>(root, "profile");
    for (const toml::value& element : list) {
        RegionalProfile p;
        p.id = toml::find<std::string>(element, "id");
        p.sha256 = toml::find<std::string>(element, "sha256");
        const int64_t size = toml::find<int64_t>(element, "size");
        const std::string backend = toml::find<std::string>(element, "backend");
        p.backend = resolve_profile_backend(backend);
        p.size = uint64_t(size);
        // A SHA-256 digest is 32 bytes, hence 64 hex digits; the length is tested here, not the
        // characters.
        if (p.id.empty() || p.sha256.size() != 64 || size == 0) throw std::runtime_error("Invalid regional identity");
        // Ids and backends stay unique, so a serial leads to one profile and this program can be
        // matched by one profile at most. The check by file also finds two names linked to the
        // same program.
        for (const RegionalProfile& q : cat.profiles)
            if (q.id == p.id || q.backend == p.backend || same_file(q.backend, p.backend))
                throw std::runtime_error("Duplicate regional profile");
        cat.profiles.push_back(p);
    }
}

bool regional_is_this_backend(const RegionalProfile& p) { return p.backend == cat.own || same_file(p.backend, cat.own); }

const RegionalProfile* find_regional_profile(const std::string& disc, bool require_backend_file) {
    const disc_mount_plan v = validate_cue_for_play(disc);
    const disc_inspection i = inspect_disc_image(disc, "", nullptr);
    // A cue that fell back to its bare BIN is no verified dump.
    if (!i.opened || !i.iso_found || v.fell_back) return nullptr;
    for (const RegionalProfile& p : cat.profiles) {
        // The tests run from cheap to costly: serial, then size, then the hash, which reads the
        // whole data file. As ids are unique, the hash is computed once at most.
        if (p.id != i.serial) continue;
        if (fs::file_size(v.data_file) != p.size) continue;
        uint8_t digest[32];
        if (file_sha256(v.data_file.string(), digest) != 0) return nullptr;
        // Compared as text, so the catalog must write the digest in the letter case that
        // hex_digest uses.
        if (hex_digest(digest) != p.sha256) continue;
        if (!require_backend_file) return &p;
        std::error_code ec;
        const fs::file_status st = fs::status(p.backend, ec);
        // A backend that is not there makes the profile no match; other errors are thrown so that
        // they are not mistaken for a missing program.
        if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("status", p.backend, ec);
        if (fs::is_regular_file(st)) return &p;
    }
    return nullptr;
}

int32_t regional_select_for_disc(const std::string& disc) {
    if (cat.profiles.empty()) return 0;
    try {
        // Made absolute because the path is saved and handed to another program, where a relative
        // one could mean a different file.
        const std::string n = fs::absolute(disc).lexically_normal().string();
        const RegionalProfile* p = find_regional_profile(n, true);
        if (!p) return -1;
        if (regional_is_this_backend(*p)) {
            save_european_selection(*p, n);
            return 0;
        }
        cat.chosen = p;
        cat.chosen_disc = n;
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional selection: %s\n", e.what());
        return -1;
    }
}

void save_european_selection(const RegionalProfile& p, const std::string& disc) {
    const toml::value doc(toml::table{{"profile", p.id}, {"disc", disc}});
    std::ostringstream text;
    text << doc;
    const std::string bytes = text.str();
    const std::string target = (cat.folder / "europe-selection.toml").string();
    // The process id in the name keeps two programs that save at the same time from writing into
    // one temporary file.
    const std::string temp = (cat.folder / ("europe-selection-" + std::to_string(::getpid()) + ".tmp")).string();
    int error = 0;
    platform_atomic_file* f = platform_atomic_begin_named(target.c_str(), temp.c_str(), &error);
    if (!f || platform_atomic_write(f, bytes.data(), bytes.size()) != 0 || platform_atomic_finish(f) != 0) {
        platform_atomic_abandon(f);
        throw std::runtime_error("Cannot save regional selection");
    }
    if (platform_atomic_commit(f) != 0) throw std::runtime_error("Cannot commit regional selection");
}

int regional_launch_backend(const RegionalProfile& p, const std::string& disc, const std::vector<std::string>& extra) {
    std::vector<std::string> words = {p.backend.string(), "--disc", disc};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // Taken after words is complete: adding to the vector later could move the strings and leave
    // these pointers dangling. The list ends with a null, as argv must.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    platform_spawn_request r{};
    r.program = words[0].c_str();
    r.argv = argv.data();
    int pid = 0;
    const int err = platform_spawn(&r, &pid);
    if (err != 0) {
        std::fprintf(stderr, "morvelant: cannot start %s: %s\n", words[0].c_str(), std::strerror(err));
        return 1;
    }
    // Only a started program makes the disc the remembered choice.
    save_european_selection(p, disc);
    return 0;
}

int32_t regional_handoff(const std::vector<std::string>& extra) {
    if (!cat.chosen) return 1;
    try {
        return regional_launch_backend(*cat.chosen, cat.chosen_disc, extra);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional handoff: %s\n", e.what());
        return 1;
    }
}
