/* The per-frame hooks of the layers above the host (run once per host frame, after the
 * audio push and before the present, in the order added) and the one query that may skip
 * a frame's present. Hooks are added before main and never removed. */
#ifndef MORVELANT_HOST_FRAME_HOOKS_H
#define MORVELANT_HOST_FRAME_HOOKS_H
#ifdef __cplusplus
extern "C" {
#endif

/* A null hook is ignored. */
void host_add_frame_hook(void (*hook)(void));
/* The one predicate asked once per frame; non-zero skips the present and the pacing. A
 * later call replaces it; null removes it. */
void host_set_present_skip_query(int (*query)(void));

/* The host frame's side: runs every hook; 1 when the query asks to skip the present. */
void host_run_frame_hooks(void);
int host_present_skipped(void);

#ifdef __cplusplus
}
#endif
#endif
