/* Around loading a save state at start-up: the note of what became of PSX_LOAD_SLOT, the
 * one-line readiness receipt a harness waits for (PSX_OPENXR_READY_FILE), and the
 * post-load probe (PSX_POST_LOAD_PROBE=1) that logs the 300 vblanks after a load. */
#ifndef MORVELANT_HOST_LOAD_RECEIPT_H
#define MORVELANT_HOST_LOAD_RECEIPT_H
#include <cstdint>

/* Reason null: the load was staged. Slot -1: the request was invalid. */
void load_request_note(int slot, const char* reason);
/* The game session counter (advanced by every session start, skipping 0). */
uint64_t host_game_session();
void host_game_session_advance();

/* The PSX_LOAD_SLOT value as a slot 0..11, or -1 for anything else. */
int load_slot_from_text(const char* text);

/* Once per host frame with the host's frame count. */
void readiness_receipt_frame(uint64_t host_frame);

void post_load_probe_arm();
/* At the end of each host frame (also one that ends early). */
void post_load_probe_step(bool accelerating, bool presented);

/* What the probe reads per step; tests replace it. Null puts back the built-in one. The
   switch is read again at the next arm. */
struct post_load_probe_source {
    uint64_t (*gp0_words)(void);  // running total
};
void post_load_probe_set_source(const post_load_probe_source* source);

/* Forgets the values read once (tests). */
void load_receipt_reset_for_test();

#endif
