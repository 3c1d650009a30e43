/* Mode-2 signs for the 2D decision: off-screen polygons (pre-draw hook 5) and the
 * backdrop coverage of a frame's textured rectangles (hook 6), 8-pixel columns of 32
 * band bits from the wide picture's left edge. */
#ifndef MORVELANT_WS_BACKDROP_H
#define MORVELANT_WS_BACKDROP_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct WsBackdropResult {
    uint32_t eval_frame, rects;
    int32_t full, short_, x[2];
    uint32_t canon_pct, left_pct, right_pct;
    uint32_t last_short, previous_short;
    int32_t short_seen, short_twice;
    uint64_t evaluations, short_frames;
} WsBackdropResult;

/* A polygon whose x range reaches more than 24 pixels past a display side counts; the
 * fourth of a frame marks it, two marked frames in a row mark the pair. */
void ws_note_offscreen_polygon(uint32_t opcode);
/* The count of the frame before, when frames followed each other. */
uint32_t ws_offscreen_previous_count(void);
void ws_backdrop_coverage(uint32_t opcode);
const WsBackdropResult* ws_backdrop_result(void);
/* Two short evaluations within 6 frames, the latest at most 6 frames old. */
int ws_backdrop_short_twice(void);
void ws_backdrop_reset(void);
/* GPU reset and state load: the backdrop record, the list's squash state and the ring
 * name RAM that is gone. */
void ws_forget_list_state(void);

#ifdef __cplusplus
}
#endif
#endif
