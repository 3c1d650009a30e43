/* The GPU's widescreen and view switches and queries: the widescreen setter, the view
 * scale, x stretch, horizon and pitch with the view tilt they derive, and the read-outs
 * for the host, the debug commands and the renderers. */
#ifndef MORVELANT_GPU_ENHANCE_H
#define MORVELANT_GPU_ENHANCE_H
#include "gpu/wide/ws_model.h"
#ifdef __cplusplus
extern "C" {
#endif

void gpu_set_widescreen_mode(int num, int den, int option_a, int option_b, int mode);
void gpu_set_geometry_correction(int on);
int gpu_geometry_correction(void);
void gpu_set_x_stretch(int on);
int gpu_x_stretch_on(void);
double gpu_x_stretch(void);
double gpu_reset_x_stretch(void);
int gpu_set_view_scale(double s);
double gpu_view_scale(void);
double gpu_horizon_y(void);
int gpu_set_horizon_y(double y);
void gpu_set_view_pitch(double p);
void gpu_update_view_tilt(void);
int gpu_stretch_margin(int margin);
/* Restores pitch, horizon, view scale and stretch (called by gpu_reset). */
void gpu_reset_view_switches(void);

int gpu_frame_is_2d(void);
int gpu_widescreen_engaged(void);
int gpu_widescreen_off(void);
int gpu_widescreen_margin_active(void);
int gpu_native_wide_left(void);
int gpu_native_wide_width(void);
int gpu_nw_flat_backdrop(void);
void gpu_widescreen_status(WidescreenStatus* status);

#ifdef __cplusplus
}
#endif
#endif
