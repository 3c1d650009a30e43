/* What reached the screen and when: the display event ring (GPU, DMA and host frame
 * events) and the GTE dome probe. Fed from the hot paths on the guest thread; read by
 * the debug commands. (The census of drawn primitives is the GPU's, gpu/meta.) */
#ifndef MORVELANT_PICTURE_EVENTS_H
#define MORVELANT_PICTURE_EVENTS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define DISPLAY_EVENT_RING 32768u
enum {
    DISPLAY_EV_VBLANK = 1, DISPLAY_EV_DISP_START = 2, DISPLAY_EV_DRAW_AREA = 3, DISPLAY_EV_LL_START = 4,
    DISPLAY_EV_LL_END = 5, DISPLAY_EV_PRESENT = 6, DISPLAY_EV_PRESENT_SKIP = 7, DISPLAY_EV_DISP_CAPTURE = 8,
    DISPLAY_EV_FILL = 9
};

typedef struct display_event_record {
    uint64_t cycle;
    uint32_t frame, a, b;
    uint8_t kind;
} display_event_record;

/* Appends unless frozen; the cycle and frame come from the clocks below. */
void debug_display_ring_push(uint8_t kind, uint32_t a, uint32_t b);
int display_event_ring_read(uint64_t index, display_event_record* out);
uint64_t display_event_ring_total(void);
const char* display_event_kind_name(uint32_t kind);
void display_event_ring_freeze(int on);
int display_event_ring_frozen(void);
/* Empties the ring (tests). */
void display_event_ring_reset(void);
/* The host frame counter the records carry (the host sets it; 0 without). */
void display_events_set_frame_clock(uint64_t (*frame)(void));
uint64_t display_events_host_frame(void);

/* The dome probe: far RTPS/RTPT transforms counted by guest return address. */
#define DOME_PROBE_ENTRIES 48
void dome_probe_set(int on, int32_t threshold);
int dome_probe_on(void);
int32_t dome_probe_threshold(void);
void dome_probe_note(uint32_t ra, int32_t depth);
int dome_probe_read(uint32_t* addresses, uint32_t* counts, int32_t* largest, int capacity);


#ifdef __cplusplus
}
#endif
#endif
