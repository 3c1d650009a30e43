// Loading one module library: the file's safety, its four exports, its tags, its init
// and its backend record, then registration.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/bios/bios_module_internal.h"
#include "platform/dynlib.h"

namespace bios_module {
namespace {

// The records pointed to belong to loaded libraries. They stay valid because bios_module_load
// closes a library only on failure, before its backend gets in here.
std::vector<const bios_backend*> modules;

// Code from a file someone else can change is not run: the file must be this user's
// and writable by nobody else.
bool safe_to_load(const char* path) {
    // lstat does not follow a symbolic link, so a link is refused here even though regular_file,
    // which uses stat, accepts one that leads to a regular file.
    struct stat st {};
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // For a file owned by the effective user, mode 0644 passes and 0664 fails on the group write
    // bit.
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void remember_module(const bios_backend* backend) {
    for (const bios_backend* b : modules)
        if (b == backend) return;
    modules.push_back(backend);
}

void forget_modules() { modules.clear(); }

const bios_backend* module_for(uint32_t crc, uint32_t size) {
    const bios_backend* builtin = bios_builtin_backend();
    // The built-in backend is asked first and counts only once its image is ready; until then a
    // module for the same image can still be found.
    if (builtin && builtin->descriptor && builtin->descriptor->image_ready && builtin->descriptor->crc32 == crc &&
        builtin->descriptor->size == size)
        return builtin;
    // No null test is needed for the descriptor: bios_module_load refuses a backend without one
    // before it calls remember_module.
    for (const bios_backend* b : modules)
        if (b->descriptor->crc32 == crc && b->descriptor->size == size) return b;
    return nullptr;
}

}  // namespace bios_module

using namespace bios_module;

extern "C" {

const bios_backend* bios_module_load(const char* path, char* error, size_t error_size) {
    if (!path || !regular_file(path)) return fail(error, error_size, "module file missing");
    // This has to come before the open, because dlopen already runs the library's constructors.
    if (!safe_to_load(path))
        return fail(error, error_size, "module file not safe to load (owner or write permission)");
    char why[512];
    platform_dynlib* lib = platform_dynlib_open(path, why, sizeof why);
    if (!lib) return fail(error, error_size, "dlopen failed (%s)", why);
    auto abi = reinterpret_cast<psx_bios_module_abi_fn>(platform_dynlib_symbol(lib, "psx_bios_module_abi"));
    auto hash = reinterpret_cast<psx_bios_module_codegen_hash_fn>(
        platform_dynlib_symbol(lib, "psx_bios_module_codegen_hash"));
    auto init = reinterpret_cast<psx_bios_module_init_fn>(platform_dynlib_symbol(lib, "psx_bios_module_init"));
    auto backend_of =
        reinterpret_cast<psx_bios_module_backend_fn>(platform_dynlib_symbol(lib, "psx_bios_module_backend"));
    const bios_backend* backend = nullptr;
    // The order of this chain matters: each step runs only when those before it passed. Both tags
    // are compared before init receives the tables, and the backend is asked for only after init
    // has accepted them.
    if (!abi || !hash || !init || !backend_of) {
        fail(error, error_size, "not a BIOS module (exports missing)");
    } else if (const uint32_t tag = abi(); tag != BIOS_MODULE_ABI_TAG) {
        fail(error, error_size, "ABI tag %08x != host %08x", tag, BIOS_MODULE_ABI_TAG);
    } else if (const uint32_t h = hash(); h != BIOS_MODULE_CODEGEN_HASH) {
        fail(error, error_size, "codegen hash %08x != host %08x", h, BIOS_MODULE_CODEGEN_HASH);
    } else if (init(bios_module_service_table(), bios_module_host_table()) == 0) {
        fail(error, error_size, "module init refused the callback tables");
    } else if (backend = backend_of(); !backend || !backend->descriptor || !backend->enter || !backend->call) {
        // Clearing the pointer sends this case into the common failure exit below, which tells
        // success from failure by backend alone.
        backend = nullptr;
        fail(error, error_size, "module descriptor incomplete");
    } else if (bios_backend_register(backend) != 1) {
        backend = nullptr;
        fail(error, error_size, "backend registry full");
    }
    // The branch that failed has already written its reason. On success the handle is deliberately
    // not closed, since the backend's code and descriptor lie inside the library.
    if (!backend) {
        platform_dynlib_close(lib);
        return nullptr;
    }
    remember_module(backend);
    const bios_descriptor* d = backend->descriptor;
    log("loaded %s (%s, CRC %08X)", path, d->image_id ? d->image_id : "?", d->crc32);
    return backend;
}

}  // extern "C"
