/* Atomic replacement of a file: the new bytes go to a temporary file beside the
 * target, which is flushed to the disk and then renamed over the target, so a crash
 * leaves either the old file or the complete new one, never a part of it. Creating a
 * file that does not exist yet works the same way. */
#ifndef VT_PLATFORM_ATOMIC_FILE_H
#define VT_PLATFORM_ATOMIC_FILE_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* How many temporary names ("<target>.tmp.<pid>.<n>", n from 0) are tried before giving up. */
#define PLATFORM_ATOMIC_TEMP_TRIES 64u

typedef struct platform_atomic_file platform_atomic_file;

/* Creates the temporary file (exclusively, readable and writable by the owner only).
 * Returns null on failure and sets *error (when given) to the errno value; EEXIST means
 * that every temporary name is taken. */
platform_atomic_file* platform_atomic_begin(const char* target, int* error);

/* As platform_atomic_begin, under the caller's temporary name. A file already at that
 * name (left by an earlier process of the same id) is replaced. */
platform_atomic_file* platform_atomic_begin_named(const char* target, const char* temp, int* error);

/* Appends bytes to the temporary. 0 when all were written, else the errno value; after a
 * failure later writes do nothing and the commit fails with the same error. */
int platform_atomic_write(platform_atomic_file* file, const void* data, size_t size);

/* Flushes and closes the temporary, renames it over the target and syncs the folder.
 * Returns 0 when the target holds the new bytes, else the errno value of the step that
 * failed; before the rename a failure removes the temporary and leaves the target as it
 * was. A failure to sync the folder after the rename is reported too (the new bytes are
 * in place but may not survive a crash). Frees `file` in every case. */
int platform_atomic_commit(platform_atomic_file* file);

/* Flushes the temporary to the disk and closes it, so that a failure of the contents can
 * be told from a failure of the rename that follows. 0 or the errno value; after a
 * failure the commit fails with the same error. Optional before the commit. */
int platform_atomic_finish(platform_atomic_file* file);

/* How the commit treats a target another program holds or the player protected. */
typedef struct platform_atomic_commit_options {
    unsigned retries;         /* further rename attempts after a transient failure */
    uint64_t retry_wait_ns;   /* pause before each of them */
    int keep_read_only;       /* a target without any write permission bit is refused (EACCES) */
} platform_atomic_commit_options;

/* As platform_atomic_commit. A rename failing with EACCES, EPERM, EBUSY or ETXTBSY is
 * tried again up to `retries` times while the target is neither a folder nor read-only.
 * *renamed (when given) tells whether the target holds the new bytes, whatever the
 * result says about the folder sync. Null options act as all zero. */
int platform_atomic_commit_with(platform_atomic_file* file, const platform_atomic_commit_options* options,
                                int* renamed);

/* Removes the temporary and frees `file`; the target is untouched. Null is accepted. */
void platform_atomic_abandon(platform_atomic_file* file);

/* The temporary's path while the replacement is open. */
const char* platform_atomic_temp_path(const platform_atomic_file* file);

/* Removes the temporaries of `target` ("<target>.tmp.<pid>.<n>") whose process is no
 * longer running, as a killed process leaves them. Returns how many were removed. */
unsigned platform_atomic_remove_stale(const char* target);

/* One-shot form: the target gets the pieces one after the other. 0 or the errno value. */
typedef struct platform_bytes {
    const void* data;
    size_t size;
} platform_bytes;
int platform_atomic_replace(const char* target, const platform_bytes* pieces, size_t count);

#ifdef __cplusplus
}
#endif
#endif
