// The transfer logs as the transfer commands feed them.
#pragma once
#include <stdint.h>

void gpu_log_upload_start(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
void gpu_log_upload_word(uint32_t word);
void gpu_log_download_start(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// One GPUREAD result; `ended` when the download has just read its last pixel.
void gpu_log_download_read(uint32_t value, bool ended);
