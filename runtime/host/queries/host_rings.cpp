/*
 * Gives the debug commands read access to rings of recent records and keeps the stack depth ring
 * itself. Sequence numbers count records since the start and are reduced modulo the ring size only
 * to find a slot, so a reader can tell an overwritten record from one still held. The stack
 * samples live in one file-level object that the sampler fills and the JSON writer reads, with no
 * lock here.
 */
#include "host/queries/host_rings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/frame/host_frame.h"
#include "host/frame/host_present.h"
#include "platform/thread.h"

namespace {

struct stack_samples {
    uint32_t now_frame = 0, now_kib = 0, max_kib = 0;
    uint32_t frames[kStackSampleRing]{}, kibs[kStackSampleRing]{};
    uint32_t count = 0;
};
stack_samples samples;

// read_ring copies sizeof(Ring) bytes, so these sizes must match the 16 and 28 byte output arrays.
static_assert(sizeof(load_transition) == 16 && sizeof(present_record) == 28);

template <typename Ring>
int read_ring(uint64_t sequence, uint64_t count, const Ring* records, size_t ring, uint8_t* out) {
    // With a ring of 512 and 600 records written, sequences 88 to 599 can be read; 87 is 513 back
    // and already overwritten. The first test also keeps the unsigned subtraction from wrapping.
    if (sequence >= count || count - sequence > ring) return 0;
    std::memcpy(out, &records[sequence % ring], sizeof(Ring));
    return 1;
}

// Appends while there is room; false once the text would not fit.
bool put(char* buffer, size_t size, size_t* at, const char* format, ...) {
    if (*at >= size) return false;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer + *at, size - *at, format, args);
    va_end(args);
    // at stays where it was on a failure, so a later, shorter put overwrites the cut text.
    if (n < 0 || size_t(n) >= size - *at) return false;
    *at += size_t(n);
    return true;
}

}  // namespace

int load_transition_read(uint64_t sequence, uint8_t out[16]) {
    const host_frame_record& f = host_frame_state();
    return read_ring(sequence, f.transition_writes, f.transitions, 512, out);
}
uint64_t load_transition_total() { return host_frame_state().transition_writes; }

int present_ring_read(uint64_t sequence, uint8_t out[28]) {
    const present_ring_state& r = present_ring();
    return read_ring(sequence, r.writes, r.records, kPresentRingSize, out);
}
uint64_t present_ring_total() { return present_ring().writes; }

void host_stack_sample(uint32_t frame, uint32_t kib) {
    samples.now_frame = frame, samples.now_kib = kib;
    if (kib > samples.max_kib) samples.max_kib = kib;
    // The latest and largest values are updated on every call, but 512 slots at one per 128 frames
    // cover 65536 frames.
    if (frame % kStackSampleStride != 0) return;
    const uint32_t at = samples.count % kStackSampleRing;
    samples.frames[at] = frame, samples.kibs[at] = kib;
    ++samples.count;
}

void host_stack_sample_here(uint32_t frame) {
    const uintptr_t top = platform_thread_stack_top();
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // Takes the stack as growing downwards; the shift by 10 turns bytes into KiB.
    host_stack_sample(frame, top > here ? uint32_t((top - here) >> 10) : 0);
}

void host_stack_samples_reset() { samples = stack_samples{}; }

size_t host_memory_samples_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    const uint32_t held = samples.count < kStackSampleRing ? samples.count : kStackSampleRing;
    size_t at = 0;
    if (!put(buffer, size, &at, "{\"now\":{\"f\":%u,\"kb\":%u},\"max_kb\":%u,\"stride\":%u,\"count\":%u,\"samples\":[",
             samples.now_frame, samples.now_kib, samples.max_kib, kStackSampleStride, held))
        return 0;
    for (uint32_t i = 0; i < held; ++i) {
        // The longest entry has 33 characters, so 48 bytes hold it together with the closing
        // brackets and the terminator.
        if (size - at < 48) break;
        // Walks from oldest to newest: with 600 samples taken and 512 held, it starts at slot 88
        // and ends at slot 87.
        const uint32_t k = (samples.count - held + i) % kStackSampleRing;
        put(buffer, size, &at, "%s{\"f\":%u,\"kb\":%u}", i ? "," : "", samples.frames[k], samples.kibs[k]);
    }
    put(buffer, size, &at, "]}");
    return at;
}

const char* host_stack_profile_json() {
    // The next call overwrites this text, so a caller must use or copy it before then.
    static char buffer[0x6000];
    host_memory_samples_json(buffer, sizeof buffer);
    return buffer;
}
