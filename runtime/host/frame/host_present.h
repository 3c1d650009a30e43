/* The last step of a shown host frame: black while the display is blank, else the guest
 * picture straight from the OpenGL renderer (its wide display target where the wide
 * picture is in force), or composed in host pixels for its pixel present or the
 * software path. Every presented or blanked frame leaves a record. */
#ifndef MORVELANT_HOST_PRESENT_H
#define MORVELANT_HOST_PRESENT_H
#include <cstdint>

enum { PRESENT_BLANK = 0, PRESENT_DIRECT = 1, PRESENT_WIDE = 2, PRESENT_COMPOSED = 3 };

struct present_record {
    uint32_t frame;
    uint16_t display_width, picture_height, presented_width, native_margin2;
    uint8_t kind, fallback, frame_2d, wide_frame;
    int32_t frames_since_wide_mark;
    uint16_t wide_counters[2];
    uint8_t recent_capture;
};

inline constexpr int kPresentRingSize = 4096;
struct present_ring_state {
    present_record records[kPresentRingSize];
    uint64_t writes = 0;
};
present_ring_state& present_ring();
present_record& present_ring_record(int kind, int display_width, int picture_height, int presented_width);

/* The blank and fresh-present state: black once per blank stretch. */
struct present_blank_state {
    bool blank_shown = false;
    bool fresh_request = false;
    bool movie_armed = true;
    int movie_blank_count = 0;
    bool previous_movie = false;
};
present_blank_state& present_blanking();

void host_present_frame();
/* The OpenGL present last made, made again (the modal loops' redraw, with the overlays
 * over it); false when none was made yet. */
bool host_gl_present_again();
/* Forgets the frame-blend history and PSX_FRAME_BLEND's cached value (tests). */
void host_frame_blend_reset();

#endif
