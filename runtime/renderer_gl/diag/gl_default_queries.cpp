/*
 * Answers a set of renderer queries with zeros and carries out a few operations on the real
 * renderer. The stubs hold no state and share three helpers, chosen by the kind of output: typed
 * values, records of a given size, and text. The VRAM upload and the scale change do act, and each
 * ends by invalidating the presenter's history, so that older pictures are not mixed with the new
 * ones.
 */
#include "renderer_gl/diag/gl_default_queries.h"

#include <string.h>

#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/present/gl_present.h"

namespace {

template <typename T>
void clear(T* out) {
    if (out) *out = T{};
}

// The size must be the caller's true record size, since every byte of it is zeroed.
void clear_record(void* record, size_t size) {
    if (record) memset(record, 0, size);
}

// Only the first byte is written; a size of 0 leaves no room for the terminator, so nothing is.
void clear_text(char* text, size_t size) {
    if (text && size) text[0] = '\0';
}

}  // namespace

extern "C" {

int null_batch_sites_query(int, uint32_t* count, const void** records) {
    clear(count);
    clear(records);
    return 0;
}
void null_filter_stats_query(void* record, size_t size) { clear_record(record, size); }
void null_gpu_timing_stats(void* record, size_t size) { clear_record(record, size); }
int null_name_query(char* text, size_t size) {
    clear_text(text, size);
    return 0;
}
void null_counters3_query(uint64_t* count, const void** pointer, double* value) {
    clear(count);
    clear(pointer);
    clear(value);
}
void null_counters2_query(uint64_t* first, uint64_t* second) {
    clear(first);
    clear(second);
}
void null_stats48_query(void* record, size_t size) { clear_record(record, size); }
void null_ablation_stats_query(uint32_t* a, uint32_t* b, uint64_t* c, uint64_t* d) {
    clear(a);
    clear(b);
    clear(c);
    clear(d);
}
void null_count_query(uint64_t* count) { clear(count); }
int null_pointer_query(const void** pointer) {
    clear(pointer);
    return 0;
}
void null_stats96_query(void* record, size_t size) { clear_record(record, size); }
double null_gpu_time_query(void) { return 0.0; }
void null_frame_counters_query(uint64_t* a, uint64_t* b, uint64_t* c, uint32_t* d) {
    clear(a);
    clear(b);
    clear(c);
    clear(d);
}
// The pixel buffer is left untouched; only the two sizes become 0.
int null_hires_capture(uint32_t*, int* width, int* height) {
    clear(width);
    clear(height);
    return 0;
}
int null_video_info_query(void* record, size_t size) {
    clear_record(record, size);
    return 0;
}
int null_stereo_list_query(void* record, size_t size) {
    clear_record(record, size);
    return 0;
}
void null_text_query(char* text, size_t size) { clear_text(text, size); }

int renderer_is_opengl(void) { return gpu_renderer_kind() == RENDERER_KIND_OPENGL; }

void renderer_upload_full_vram(void) {
    if (!renderer_is_opengl() || !gpu_vram()) return;
    renderer_vram_upload(0, 0, 1024, 512, gpu_vram());
    gl_renderer_invalidate_history();
}

// The scale is read back after the request, so callers should use the result, not the number they
// asked for.
int renderer_apply_internal_scale(int scale) {
    if (scale <= 0) return 0;
    renderer_set_scale(scale);
    gl_renderer_invalidate_history();
    return renderer_scale();
}

}  // extern "C"
