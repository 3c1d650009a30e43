/* The debug logs of VRAM transfers: the first 128 CPU-to-VRAM uploads since start
 * and a ring of the last 256 VRAM-to-CPU downloads. */
#ifndef MORVELANT_GPU_TRANSFER_LOG_H
#define MORVELANT_GPU_TRANSFER_LOG_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define GPU_UPLOAD_LOG_SIZE 128
#define GPU_DOWNLOAD_RING_SIZE 256

typedef struct GpuUploadRecord {
    uint16_t x, y, w, h;
    uint32_t first_words[4];
    uint32_t words;          /* data words received */
    uint32_t func;           /* guest code address the dispatcher last entered */
    uint32_t frame;
    uint32_t sp, ra, s1, s2, a0, a1;
    uint32_t stack[10];      /* the words at sp (0 outside RAM) */
} GpuUploadRecord;

typedef struct GpuDownloadRecord {
    uint16_t x, y, w, h;
    uint32_t func;
    uint32_t sp, s1;
    uint32_t first_reads[4];
    uint32_t reads;
    uint32_t frame;
} GpuDownloadRecord;

struct cpu_state;
/* The context whose registers the upload log records (null: zeros). */
void gpu_set_cpu_context(struct cpu_state* cpu);

int gpu_upload_log_count(void);
/* 1 and *out for index < count, else 0. */
int gpu_upload_log_record(int index, GpuUploadRecord* out);
uint64_t gpu_download_ring_count(void);
/* Download number n (0 = first ever): 1 while it is among the last 256, else 0. */
int gpu_download_ring_record(uint64_t n, GpuDownloadRecord* out);
void gpu_transfer_logs_clear(void);

#ifdef __cplusplus
}
#endif
#endif
