/* The GP0 VRAM commands (fill, copy, CPU-to-VRAM and VRAM-to-CPU transfers) and the
 * display geometry the drawing commands read (gpu/gpu_display.h). Served by the transfer and display
 * modules; the port hands them whole commands from gpu_state.cmd_words. */
#ifndef MORVELANT_GPU_TRANSFER_H
#define MORVELANT_GPU_TRANSFER_H
#include <stdint.h>
#include "gpu/display/gpu_display.h"
#ifdef __cplusplus
extern "C" {
#endif

void gpu_gp0_fill(void);                 /* 0x02 */
void gpu_gp0_copy(void);                 /* 0x80-0x9F */
void gpu_gp0_upload_start(void);         /* 0xA0-0xBF: may enter GP0_UPLOADING */
void gpu_gp0_upload_word(uint32_t word); /* one pixel word while uploading */
void gpu_gp0_download_start(void);       /* 0xC0-0xDF */

/* The end step of a CPU-to-VRAM transfer (the rectangle reaches the renderer). */
void gpu_vram_upload_done(void);
/* GP1 0x01's abandon of a running upload, without the end step. */
void gpu_vram_upload_abandon(void);

#ifdef __cplusplus
}
#endif
#endif
