/* Writing a small file that others poll while the program runs: the new bytes go to a
 * temporary beside the target, which then replaces it in one rename, so a reader sees
 * the old file or the whole new one. */
#ifndef MORVELANT_HOST_ATOMIC_REPLACE_H
#define MORVELANT_HOST_ATOMIC_REPLACE_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Replaces (or creates) `target` with `size` bytes of `data`; the temporary is
 * "<target>.<pid>.tmp". Returns 1 on success. On failure returns 0, leaves the target
 * as it was and no temporary, and sets *error (when given) to the step that failed:
 * "destination has no filename", "temporary write failed" or "atomic replace failed".
 * A target without any write permission bit counts as read-only and is not replaced. */
int atomic_replace_file(const char* target, const void* data, size_t size, const char** error);

#ifdef __cplusplus
}
#endif
#endif
