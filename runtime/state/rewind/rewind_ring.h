// The ring's state: store, picture strip, counters and the overlay's control state.
#ifndef MORVELANT_STATE_REWIND_RING_H
#define MORVELANT_STATE_REWIND_RING_H
#include <cstdint>
#include <vector>

#include "state/rewind/rewind.h"

namespace rewind_detail {

constexpr int kPicturePixels = REWIND_PICTURE_WIDTH * REWIND_PICTURE_HEIGHT;

struct Ring {
    bool active = false;
    uint32_t bios_word = 0, entry_word = 0;
    RewindStore* store = nullptr;
    std::vector<uint32_t> keys, pictures;
    int strip_count = 0, selected = 0;
    uint32_t frame = 0;
    int64_t last_key = -1;
    bool capture_due = false;
    /* Overlay. */
    bool open = false, restore_requested = false;
    uint32_t restore_key = 0;
    bool prev_left = false, prev_right = false, prev_confirm = false, prev_cancel = false;
    int repeat_dir = 0;
    uint64_t repeat_deadline = 0;
    int fade_dir = 0;
    uint64_t fade_start = 0;
    float alpha = 0.0f;
    bool image_dirty = true;
    std::vector<uint32_t> image;

    bool strip_alloc(uint32_t depth);
    // The picture of the entry for key: the same key's, else a new newest (oldest dropped).
    uint32_t* strip_entry_for(uint32_t key);
    // After a restore of key: newer snapshots and pictures gone, counters back at key.
    void keep_up_to(uint32_t key);
    void close();
};

extern Ring ring;

}  // namespace rewind_detail
#endif
