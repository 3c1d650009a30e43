/* What the GPU tells the mod runtime. The GPU does not link it: the mod runtime hands its
 * vblank work and its VRAM upload work over at start-up (mod_runtime_stand_in.cpp keeps
 * them until then, doing nothing). */
#ifndef MORVELANT_GPU_MOD_RUNTIME_SERVICES_H
#define MORVELANT_GPU_MOD_RUNTIME_SERVICES_H
#ifdef __cplusplus
extern "C" {
#endif

/* A CPU-to-VRAM upload ended: text translation patches what falls inside it. */
void mods_on_vram_upload(int x, int y, int w, int h);
void mods_set_vram_upload_work(void (*work)(int x, int y, int w, int h));
/* Once per vblank: the mod runtime's vblank work (none until one is handed over). */
void mods_on_vblank(void);
void mods_set_vblank_work(void (*work)(void));

#ifdef __cplusplus
}
#endif
#endif
