// The backend for a player's BIOS image: an already registered one, the cached module,
// or a module built now by the builder beside the program.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/bios/bios_module_internal.h"

using namespace bios_module;

namespace {

// Every missing folder of the path (each prefix ending at '/').
void make_parent_folders(const std::string& path) {
    // Starting at 1 skips the leading '/' of an absolute path, which would give an empty prefix.
    // For "/a/b/c.so" this makes "/a", then "/a/b", and leaves the file name alone. The result of
    // mkdir goes unread because a folder that already exists fails too.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// Success takes three things in turn: a zero exit code, a regular file at the module path, and a
// load that passes every check in bios_module_load. A module that fails the last one stays on
// disk; the next build_bios_module call finds it at the cache path and tries it again before
// rebuilding.
const bios_backend* build_and_load(const Toolchain& tc, const char* image, const char* stem,
                                   const std::string& module, char* error, size_t error_size) {
    make_parent_folders(module);
    const BuildCommand command = build_command(tc, image, stem, module.c_str());
    // The length is taken from the display line, not from argv, and is checked before any process
    // starts.
    if (command.line.size() > BIOS_MODULE_COMMAND_MAX) return fail(error, error_size, "build command too long");
    log("building %s backend from %s with %s (one-time; this can take a while)", stem, image,
        tc.use_gcc ? "gcc" : "tcc");
    std::printf("psx_bios_module: %s\n", command.line.c_str());
    report_progress(0.02, "Starting the BIOS build\u2026");
    const int exit_code = run_builder(command);
    // run_builder also answers -1 when the child could not be run, so "exited -1" covers that case
    // as well.
    if (exit_code != 0) return fail(error, error_size, "bios_module_build.py exited %d (see log above)", exit_code);
    if (!regular_file(module)) return fail(error, error_size, "builder reported success but wrote no module");
    char why[512];
    const bios_backend* backend = bios_module_load(module.c_str(), why, sizeof why);
    if (!backend) return fail(error, error_size, "freshly built module rejected: %s", why);
    return backend;
}

}  // namespace

extern "C" {

int32_t bios_module_cache_path(const char* root, const char* stem, uint32_t crc, char* out, size_t out_size) {
    if (!root || !*root || !stem || !*stem || !out || out_size == 0) return 0;
    // The ABI tag, generator hash and flavor are part of the folder name, so changing one of them
    // makes older modules miss the cache instead of being loaded. With root "/g" and the SCPH1001
    // profile the path is "/g/cache/bios/linux-x64/bm2_7a0c0002_f0/SCPH1001_37157331.so".
    const int n = std::snprintf(out, out_size, "%s/cache/bios/%s/bm%d_%08x_f%d/%s_%08X.so", root, BIOS_MODULE_ARCH,
                                int(BIOS_MODULE_ABI_TAG), BIOS_MODULE_CODEGEN_HASH, BIOS_MODULE_FLAVOR, stem, crc);
    // snprintf returns the length it wanted to write, so n >= out_size means the text in out was
    // cut and must not be used.
    return n >= 1 && size_t(n) <= BIOS_MODULE_PATH_MAX && size_t(n) < out_size;
}

int32_t bios_module_cached(const char* image, const char* root) {
    uint32_t crc = 0, size = 0;
    if (!bios_file_identity(image, &crc, &size)) return 0;
    const bios_profile* p = bios_profile_find(crc, size);
    char path[BIOS_MODULE_PATH_MAX + 1];
    // Only the presence of the file is tested. A cached module that the loader would reject still
    // counts as cached here.
    return p && p->size == BIOS_PROFILE_IMAGE_SIZE && bios_module_cache_path(root, p->stem, crc, path, sizeof path) &&
           regular_file(path);
}

int32_t bios_module_can_build(const char* program_dir) {
    return bios_backend_current() && resolve_toolchain(program_dir, nullptr);
}

const bios_backend* build_bios_module(const char* image, const char* root, int32_t build_allowed, char* error,
                                      size_t error_size) {
    if (!bios_backend_current()) return fail(error, error_size, "no bundled backend (setup host)");
    uint32_t crc = 0, size = 0;
    if (!bios_file_identity(image, &crc, &size)) return fail(error, error_size, "cannot read the BIOS file");
    const bios_profile* p = bios_profile_find(crc, size);
    if (!p || size != BIOS_PROFILE_IMAGE_SIZE)
        return fail(error, error_size, "no shipped profile matches this image (size/CRC)");
    // A backend that is already registered wins before the cache path is even formed, so repeated
    // calls for one image do not load or build again.
    if (const bios_backend* known = module_for(crc, size)) return known;
    char path[BIOS_MODULE_PATH_MAX + 1];
    if (!bios_module_cache_path(root, p->stem, crc, path, sizeof path))
        return fail(error, error_size, "cache path too long");
    // access also catches an entry that is not a regular file, such as a folder; the loader
    // refuses it and the unlink below tries to clear the way.
    if (regular_file(path) || access(path, F_OK) == 0) {
        char why[512];
        if (const bios_backend* cached = bios_module_load(path, why, sizeof why)) return cached;
        log("cached module %s rejected: %s (rebuilding)", path, why);
        // The rejected file goes before the build, so that the file test after the build cannot
        // take the old module for a new one. This happens even when building is not allowed.
        if (unlink(path) != 0 && errno != ENOENT) log("cannot delete %s: errno %d", path, errno);
    }
    Toolchain tc;
    if (build_allowed && resolve_toolchain(root, &tc)) return build_and_load(tc, image, p->stem, path, error, error_size);
    return fail(error, error_size, "%s",
                build_allowed ? "no overlay toolchain beside the executable (or no compiler)" : "not built yet");
}

void bios_module_reset(void) {
    forget_modules();
    forget_system_compiler();
}

}  // extern "C"
