/* The polling point of the debug command server: the interpreter's block loop and the
 * serial port's register accesses call it at their own spacing; the debug module
 * installs what it runs. Without an installed service a poll is one null test. */
#ifndef MORVELANT_DEBUG_POLL_H
#define MORVELANT_DEBUG_POLL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*debug_poll_fn)(void);
void debug_poll_install(debug_poll_fn fn);
void debug_poll(void);
/* The installed service (null: none), read inline where a poll sits on a hot road. */
extern debug_poll_fn debug_poll_installed;
static inline void debug_poll_inline(void) {
    if (debug_poll_installed) debug_poll_installed();
}

#ifdef __cplusplus
}
#endif
#endif
