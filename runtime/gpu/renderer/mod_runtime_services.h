/* What the GPU tells the mod runtime. The mod runtime is not part of this build: the
 * bodies in mod_runtime_stand_in.cpp do nothing. */
#ifndef MORVELANT_GPU_MOD_RUNTIME_SERVICES_H
#define MORVELANT_GPU_MOD_RUNTIME_SERVICES_H
#ifdef __cplusplus
extern "C" {
#endif

/* A CPU-to-VRAM upload ended: text translation patches what falls inside it. */
void xlate_after_vram_upload(int x, int y, int w, int h);
/* Once per vblank: the mod plan's continuous memory patches. */
void mods_on_vblank(void);

#ifdef __cplusplus
}
#endif
#endif
