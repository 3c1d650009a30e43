/* A named lock that only one holder has at a time: a lock file in the per-user run-time
 * folder, held with an exclusive open-file-description lock (fcntl F_OFD_SETLK) while its
 * descriptor stays open. The system drops it when the holder ends, however it ends. Two
 * opens in one process are two holders, so one process can see its own lock as taken.
 * flock does not see these locks: whatever tests them uses fcntl. A link at the lock's
 * name is refused, so a shared temporary folder cannot redirect the file. */
#ifndef VT_PLATFORM_INSTANCE_LOCK_H
#define VT_PLATFORM_INSTANCE_LOCK_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

enum platform_lock_result {
    PLATFORM_LOCK_TAKEN = 0,
    PLATFORM_LOCK_BUSY = 1,   /* another holder has it */
    PLATFORM_LOCK_ERROR = 2,  /* the lock file cannot be opened; *error holds errno */
};

/* Takes the lock "<runtime folder>/<name>.lock" without waiting. On success *handle is
 * the open descriptor (keep it; platform_instance_unlock releases it). */
int platform_instance_lock(const char* name, int* handle, int* error);
void platform_instance_unlock(int handle);

/* 1 when a holder has the lock "<runtime folder>/<name>.lock", else 0. Only looks: the
 * lock is never taken and no file is made. A lock file this process may not open counts
 * as held (another user's holder made it); a missing one, or any other failure, as free. */
int platform_instance_held(const char* name);

#ifdef __cplusplus
}
#endif
#endif
