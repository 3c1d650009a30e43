/* The backdrop settings the renderers' backdrop test and stretch read and only the
 * backdrop debug commands change: the margin switch, the stretch factor override in
 * hundredths (0: derived from the widths), the threshold in VRAM pixels, the test's
 * mode (1: the GPU's backdrop answer) and the mirrored stretch's own override. The
 * render thread reads them while the commands write them on the main thread, so each
 * field is read and written whole; a change reaches the draws that follow it. */
#ifndef MORVELANT_GPU_RENDERER_BACKDROP_SETTINGS_H
#define MORVELANT_GPU_RENDERER_BACKDROP_SETTINGS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BackdropSettings {
    int32_t on, pct, threshold, mode, mirrored_pct;
} BackdropSettings;

BackdropSettings backdrop_settings_now(void);
void backdrop_settings_store(const BackdropSettings* settings);
/* Back to 1, 0, 24, 1, 0. */
void backdrop_settings_reset(void);

#ifdef __cplusplus
}
#endif
#endif
