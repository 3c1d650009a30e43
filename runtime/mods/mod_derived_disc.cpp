// The derived disc: the decoder found by path and run from an argument vector (no shell,
// no search path), its output checked before it takes the cache name.
#include "mods/mod_derived_disc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "devices/boot/disc_fingerprint.h"
#include "devices/disc/cue_sheet.h"
#include "mods/mod_runtime.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/spawn.h"

namespace fs = std::filesystem;

namespace MorvelantV4 {

namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool regular_file_of_size(const fs::path& path, int64_t size) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const uintmax_t bytes = fs::file_size(path, ec);
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one. A file_size error also counts as a mismatch.
    return !ec && size >= 0 && bytes == uintmax_t(size);
}

// The SHA-256 of the file's bytes, as the manifest spells it.
bool file_has_digest(const fs::path& path, const std::string& expected) {
    uint8_t digest[32];
    return file_sha256(path.string(), digest) == 0 && hex_digest(digest) == expected;
}

// For clean-up, where a missing file is fine and a failure must not hide the error already being
// reported.
void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Moves the checked file to its cache name; an old cache file that is in the way goes.
bool publish(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    std::error_code ignored;
    // The first rename may fail because the old file is in the way, so it is removed and the
    // rename tried once more. If that fails too, the temporary file goes and nothing is left half
    // published.
    fs::remove(to, ignored);
    ec.clear();
    fs::rename(from, to, ec);
    if (!ec) return true;
    remove_quietly(from);
    return fail(error, "cannot publish derived-disc cache: " + ec.message());
}

}  // namespace

fs::path mod_xdelta3_path(const fs::path& mods_root) {
    if (const char* given = std::getenv("MORVELANT_XDELTA3"); given && given[0]) return given;
    // For a mods root of /data/mods this is /data/xdelta3, beside the root and not inside it.
    const fs::path own = mods_root.parent_path() / "xdelta3";
    if (regular_file(own)) return own;
    return "/usr/bin/xdelta3";
}

fs::path mod_cue_source_file(const fs::path& image, std::string* error) {
    if (!path_has_extension(image, ".cue")) return image;
    const cue_sheet sheet = parse_cue_sheet(image);
    // The comma expression fills in the error first and then yields the empty path that tells the
    // caller of the failure.
    if (!sheet.read) return fail(error, "cannot open disc CUE: " + image.string()), fs::path();
    if (sheet.files.empty()) return fail(error, "disc CUE has no source file: " + image.string()), fs::path();
    return sheet.files.front().path.lexically_normal();
}

fs::path mod_imports_dir() {
    char folder[4096];
    // temp_directory_path throws when it finds no usable folder; mod_prepare_resources catches
    // that.
    const fs::path base = platform_user_data_folder(folder, sizeof folder) ? fs::path(folder) : fs::temp_directory_path();
    return base / "morvelant" / "imports";
}

bool run_xdelta3(const fs::path& decoder, const fs::path& source, const fs::path& patch, const fs::path& output,
                 std::string* error) {
    std::vector<std::string> words = {decoder.string(), "-f", "-n", "-d", "-s",
                                      source.string(),  patch.string(), output.string()};
    // argv points into the strings held by words, so words must neither change nor go away before
    // the child has finished. The closing null ends the list. Each path is one argument, so spaces
    // in it need no quoting.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int code = 1;
    if (const int e = platform_spawn_run_closed(words[0].c_str(), argv.data(), &code))
        return fail(error, "cannot start trusted xdelta3 decoder (system error " + std::to_string(e) + ")");
    if (code == 0) return true;
    // The cast prints a negative code as an unsigned number, so -1 shows as 4294967295.
    return fail(error, "trusted xdelta3 decoder failed with exit code " + std::to_string(uint32_t(code)));
}

bool build_derived_disc(ModRuntimeState& state, const ModResolution& plan, fs::path* path, std::string* error) {
    if (path) path->clear();
    if (plan.derived_discs.empty()) return true;
    // Only the first derived disc of a plan is built.
    const ModPlanDerivedDisc& d = plan.derived_discs.front();
    // The patch is checked before the cache is looked at, so a changed patch refuses the plan even
    // when a good image is cached.
    if (!file_has_digest(d.patch, d.patch_sha256)) return fail(error, d.package + ": derived-disc patch checksum failed");

    const fs::path cache = state.manager.root / "cache";
    const fs::path cached = cache / (plan.fingerprint + ".bin");
    // A cached image is only used when it still holds what the package promises: a file
    // changed since it was built is built again.
    if (regular_file_of_size(cached, d.output_size) && file_has_digest(cached, d.output_sha256)) {
        if (path) *path = cached;
        return true;
    }
    std::error_code ec;
    fs::create_directories(cache, ec);
    if (ec) return fail(error, "cannot create derived-disc cache: " + ec.message());
    // The decoder and the source are looked up only after the cache missed, so a cached plan runs
    // without xdelta3 installed.
    const fs::path decoder = mod_xdelta3_path(state.manager.root);
    if (!regular_file(decoder))
        return fail(error, "this mod needs the trusted xdelta3 decoder, but it is missing: " + decoder.string());
    const fs::path source = mod_cue_source_file(state.disc_path, error);
    if (source.empty()) return false;

    // The process id in the name keeps two running copies from writing the same file. A leftover
    // with that name is removed before the decoder starts.
    const fs::path temporary = cache / (plan.fingerprint + ".tmp." + std::to_string(platform_process_id()));
    remove_quietly(temporary);
    std::printf("morvelant: building derived disc for %s...\n", d.package.c_str());
    std::fflush(stdout);
    if (!run_xdelta3(decoder, source, d.patch, temporary, error)) return remove_quietly(temporary), false;
    // The size is checked first because it is cheap; the digest has to read the whole image. A
    // file that fails either check is deleted and never gets the cache name.
    if (!regular_file_of_size(temporary, d.output_size))
        return remove_quietly(temporary), fail(error, d.package + ": derived disc has the wrong output size");
    if (!file_has_digest(temporary, d.output_sha256))
        return remove_quietly(temporary), fail(error, d.package + ": derived disc checksum failed");
    if (!publish(temporary, cached, error)) return false;
    std::printf("morvelant: cached derived disc %s\n", cached.string().c_str());
    std::fflush(stdout);
    // The path is set only once the file has its final name, so on failure the caller keeps the
    // empty path from the top.
    if (path) *path = cached;
    return true;
}

}  // namespace MorvelantV4
