/* The host pause stack: up to 8 reason names; while any is held the host frame keeps the
 * guest in the pause hold, which runs its caller's pass and the debug commands. */
#ifndef MORVELANT_HOST_PAUSE_H
#define MORVELANT_HOST_PAUSE_H
#ifdef __cplusplus
extern "C" {
#endif

#define HOST_PAUSE_MAX 8

/* Nonzero refuses a push of the reason. */
typedef int (*host_pause_veto_fn)(const char* reason);
void host_pause_set_veto(host_pause_veto_fn veto);
/* 1 pushed; 0 refused (veto or 8 held). Null reason means "host". */
int host_pause_push(const char* reason);
/* Removes the top reason; nothing on an empty stack. */
void host_pause_pop(void);
int host_pause_depth(void);
/* The reason at `index` (0 the bottom), null outside the stack. */
const char* host_pause_reason(int index);

/* Runs passes until the stack is empty or an exit is requested. Each pass calls `pass`
 * (may be null), then the debug poll, then sleeps `sleep_us`. The watchdog is told the
 * host holds the guest. A quit served here unwinds through the loop, which holds plain
 * data only. */
void host_pause_hold(void (*pass)(void), unsigned sleep_us);

/* Tests: empty stack, no veto. */
void host_pause_reset(void);

#ifdef __cplusplus
}
#endif
#endif
