/* Fibers: cooperative execution contexts on one host thread, each with its own stack.
 * Exactly one runs at a time; a switch saves the running one and resumes another. */
#ifndef VT_PLATFORM_FIBER_H
#define VT_PLATFORM_FIBER_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct psx_fiber psx_fiber;
typedef void (*psx_fiber_entry)(void* param);

/* The calling thread as a fiber (the same one on every call), or null on failure. */
psx_fiber* psx_fiber_convert_thread(void);
/* A new fiber that runs entry(param) when first switched to; null on failure. The entry
 * must never return (it switches away for good instead): a return ends the process. */
psx_fiber* psx_fiber_create(size_t stack_size, psx_fiber_entry entry, void* param);
/* The running fiber (null before the thread was converted). */
psx_fiber* psx_fiber_current(void);
/* Frees a fiber that is not running; null is ignored. */
void psx_fiber_delete(psx_fiber* fiber);
void psx_fiber_switch(psx_fiber* fiber);

#ifdef __cplusplus
}
#endif
#endif
