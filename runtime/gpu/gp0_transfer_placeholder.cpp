// Until the VRAM transfer module arrives, the VRAM commands are accepted and do nothing;
// no transfer starts, so the port never enters the upload mode.
#include "gpu/gpu_state.h"
#include "gpu/gpu_transfer.h"

extern "C" {

void gpu_gp0_fill(void) {}
void gpu_gp0_copy(void) {}
void gpu_gp0_upload_start(void) {}
void gpu_gp0_upload_word(uint32_t) {
    if (gpu_state.upload_words_left == 0 || --gpu_state.upload_words_left == 0)
        gpu_state.gp0_mode = GP0_IDLE;
}
void gpu_gp0_download_start(void) {}

}  // extern "C"
