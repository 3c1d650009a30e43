// The capture's slots and switches, for the scene builder, the cards and their tests.
#ifndef MORVELANT_DDGI_CAPTURE_INTERNAL_H
#define MORVELANT_DDGI_CAPTURE_INTERNAL_H
#include "renderer_gl/ddgi/ddgi_face.h"

struct DdgiCapture {
    ddgi_capture_slot slots[2];
    int current = 0, previous = -1;
    uint32_t stale = 0;
    uint32_t finishes = 0;
    uint64_t dropped = 0;    // faces and cards past a full slot
    bool told_full = false;  // the one line of a full slot
};
DdgiCapture& ddgi_capture_state();

extern "C" {
int ddgi_capture_enabled(void);
void ddgi_set_capture_forced(int on);
void ddgi_set_blobs_hidden(int on);
void ddgi_set_shadows_wanted(int on);
int ddgi_shadows_wanted(void);
int ddgi_blobs_hidden(void);
// 1 while PSX_DDGI begins with "1" (read once).
int ddgi_log_enabled(void);
// Forgets both slots' contents and the cached environment (tests).
void ddgi_capture_reset(void);
int ddgi_card_texture_stats(ddgi_card* card, int stp_mode, int with_mask);
}

// A card appended to the current slot, or null when it is full.
ddgi_card* ddgi_slot_new_card(ddgi_capture_slot& slot);
// The current slot when its pose's drawing area top equals the GPU's, else null.
ddgi_capture_slot* ddgi_drawing_slot(gte_pose* pose);
#endif
