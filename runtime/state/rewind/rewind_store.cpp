// The snapshot store: captures land in the spare buffer, which is swapped into the chosen
// slot, so buffers are recycled and grow only when a capture no longer fits.
#include <cstdlib>

#include "state/rewind/rewind.h"

extern "C" {

// Keeps byte blobs under integer keys in a slot array whose size is fixed at creation. A put fills
// the spare buffer first and changes a slot only once the capture succeeded, so a failed capture
// leaves the stored entries intact. Slot order says nothing about age, which is judged by key
// alone. The used counter must match the number of slots marked used, because the choice of a slot
// relies on it.
RewindStore* rewind_store_create(int count) {
    if (count <= 0) count = 40;
    if (count > 512) count = 512;
    auto* store = static_cast<RewindStore*>(std::calloc(1, sizeof(RewindStore)));
    if (!store) return nullptr;
    store->slots = static_cast<RewindSlot*>(std::calloc(size_t(count), sizeof(RewindSlot)));
    if (!store->slots) {
        std::free(store);
        return nullptr;
    }
    store->count = count;
    return store;
}

namespace {

// The slot already holding the key must win, or one key could fill two slots. Next comes a free
// slot, searched from next_free with wrap-around, and last the smallest key.
int choose_slot(const RewindStore* s, uint32_t key, bool* same) {
    *same = false;
    for (int i = 0; i < s->count; ++i)
        if (s->slots[i].used && s->slots[i].key == key) {
            *same = true;
            return i;
        }
    if (s->used < s->count)
        for (int n = 0; n < s->count; ++n) {
            const int i = (s->next_free + n) % s->count;
            if (!s->slots[i].used) return i;
        }
    int oldest = -1;
    for (int i = 0; i < s->count; ++i)
        if (s->slots[i].used && (oldest < 0 || s->slots[i].key <= s->slots[oldest].key)) oldest = i;
    return oldest;
}

}  // namespace

int rewind_store_put(RewindStore* s, uint32_t key, rewind_capture_fn capture, void* arg) {
    if (!s || !capture) return 0;
    size_t capacity = size_t(s->spare_capacity);
    const size_t length = capture(arg, &s->spare, &capacity);
    // The callback may have replaced the buffer, so its capacity is taken over even when the
    // capture is then rejected.
    s->spare_capacity = s->spare ? capacity : 0;
    if (length == 0 || length > capacity) return 0;
    bool same = false;
    const int i = choose_slot(s, key, &same);
    if (i < 0) return 0;
    RewindSlot& slot = s->slots[i];
    uint8_t* old = slot.blob;
    const uint64_t old_capacity = slot.capacity;
    slot.blob = s->spare;
    slot.capacity = s->spare_capacity;
    slot.length = length;
    slot.key = key;
    // A replaced or evicted slot is already counted.
    if (!slot.used) ++s->used;
    slot.used = 1;
    s->spare = old;
    // A slot filled for the first time has no old buffer, so the spare becomes empty.
    s->spare_capacity = old ? old_capacity : 0;
    if (!same) s->next_free = (i + 1) % s->count;
    return 1;
}

// The pointer still belongs to the store: later puts may recycle its buffer, and destroy frees it.
const uint8_t* rewind_store_get(const RewindStore* s, uint32_t key, size_t* out_length) {
    if (out_length) *out_length = 0;
    if (!s) return nullptr;
    for (int i = 0; i < s->count; ++i)
        if (s->slots[i].used && s->slots[i].key == key && s->slots[i].length) {
            if (out_length) *out_length = size_t(s->slots[i].length);
            return s->slots[i].blob;
        }
    return nullptr;
}

// Dropped slots keep their buffers for later captures.
int rewind_store_drop_after(RewindStore* s, uint32_t key) {
    if (!s) return 0;
    int removed = 0;
    for (int i = 0; i < s->count; ++i)
        if (s->slots[i].used && s->slots[i].key > key) {
            s->slots[i].used = 0;
            s->slots[i].length = 0;
            --s->used;
            ++removed;
        }
    return removed;
}

void rewind_store_clear(RewindStore* s) {
    if (!s) return;
    for (int i = 0; i < s->count; ++i) {
        s->slots[i].used = 0;
        s->slots[i].length = 0;
    }
    s->used = 0;
    s->next_free = 0;
}

void rewind_store_destroy(RewindStore* s) {
    if (!s) return;
    // Unused slots may still own a buffer, so the used flag is not asked.
    for (int i = 0; i < s->count; ++i) std::free(s->slots[i].blob);
    std::free(s->slots);
    std::free(s->spare);
    std::free(s);
}

}  // extern "C"
