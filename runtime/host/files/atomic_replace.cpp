/*
 * Runs begin, write, finish and commit on one platform atomic file, abandons it when a step before
 * the commit fails, and turns each outcome into 1, or into 0 with a fixed error text.
 */
#include "host/files/atomic_replace.h"

#include <string>

#include "platform/atomic_file.h"
#include "platform/process.h"

namespace {

int fail(const char** error, const char* text) {
    if (error) *error = text;
    return 0;
}

}  // namespace

extern "C" int atomic_replace_file(const char* target, const void* data, size_t size, const char** error) {
    const std::string path = target ? target : "";
    if (path.empty() || path.back() == '/') return fail(error, "destination has no filename");
    // The process id keeps two processes that replace the same target off each other's temporary:
    // process 812 writing a.cfg uses a.cfg.812.tmp.
    const std::string temp = path + "." + std::to_string(platform_process_id()) + ".tmp";

    platform_atomic_file* file = platform_atomic_begin_named(path.c_str(), temp.c_str(), nullptr);
    if (!file) return fail(error, "temporary write failed");
    if (platform_atomic_write(file, data, size) != 0 || platform_atomic_finish(file) != 0) {
        platform_atomic_abandon(file);
        return fail(error, "temporary write failed");
    }
    const platform_atomic_commit_options options{0, 0, 1};
    int renamed = 0;
    platform_atomic_commit_with(file, &options, &renamed);
    // A folder that cannot be synced still holds the new file: that is not a failure here.
    if (!renamed) return fail(error, "atomic replace failed");
    if (error) *error = nullptr;
    return 1;
}
