/* A named lock that only one process holds at a time: a lock file in the run-time
 * folder, held with an exclusive flock for the life of the process (the system drops it
 * when the process ends, however it ends). A link at the lock's name is refused, so a
 * shared temporary folder cannot redirect the file. */
#ifndef VT_PLATFORM_INSTANCE_LOCK_H
#define VT_PLATFORM_INSTANCE_LOCK_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

enum platform_lock_result {
    PLATFORM_LOCK_TAKEN = 0,
    PLATFORM_LOCK_BUSY = 1,   /* another process holds it */
    PLATFORM_LOCK_ERROR = 2,  /* the lock file cannot be opened; *error holds errno */
};

/* Takes the lock "<runtime folder>/<name>.lock" without waiting. On success *handle is
 * the open descriptor (keep it; platform_instance_unlock releases it). */
int platform_instance_lock(const char* name, int* handle, int* error);
void platform_instance_unlock(int handle);

#ifdef __cplusplus
}
#endif
#endif
