// Diagnostic accessors behind the GTE debug commands. Nothing in this system records
// GTE traces, so every ring reads as empty and every count as zero.
#include "devices/gte/gte.h"

namespace {

int empty_text(char* out, size_t size) {
    if (out && size > 0) out[0] = '\0';
    return 0;
}

}  // namespace

extern "C" {

int gte_ring_dump(char* out, size_t size) { return empty_text(out, size); }
int gte_intpl_dump(char* out, size_t size) { return empty_text(out, size); }
int gte_latch_dump(char* out, size_t size) { return empty_text(out, size); }
int gte_frame_stats_dump(char* out, size_t size) { return empty_text(out, size); }
uint64_t gte_exec_count(void) { return 0; }
uint64_t gte_ring_total(void) { return 0; }
uint64_t gte_intpl_total(void) { return 0; }
uint64_t gte_latch_total(void) { return 0; }
uint64_t gte_quad_count(void) { return 0; }

}  // extern "C"
