/* The entries the host frame and the save-state service call, each fanning out to the
 * layer's features in a fixed order. */
#ifndef VANTORQUE_GAME_ENTRIES_H
#define VANTORQUE_GAME_ENTRIES_H
#ifdef __cplusplus
extern "C" {
#endif

/* Per host frame: before the pads are read, and after they were. */
void vantorque_vblank(void);
void vantorque_frame(void);
/* The key that fast-forwards while held (SDL's scancode of B), or -1 while the name
 * entry takes text keys or holds that key back. */
int vantorque_fast_forward_key(void);
/* Every key down and up (plain: no Ctrl, Alt or GUI held; always 1 for a key up); 1
 * consumes the key, so the host does nothing more with it. */
int vantorque_key_event(int scancode, int keycode, int down, int plain);
/* At a pending save: 1 puts it off to a later safe point. */
int vantorque_save_must_wait(void);
/* Around the write: the layer's changed guest words put back first, then the outcome. */
void vantorque_before_state_save(void);
void vantorque_state_saved(int success);
/* Before every state load: 0 skips it. */
int vantorque_state_load_allowed(void);
/* After a state load or a rewind restore, with the mod plan applied again. */
void vantorque_state_loaded(void);

#ifdef __cplusplus
}
#endif
#endif
