/* The display-list pre-walk run at every GPU list DMA start (the DMA port's
 * coverage_frame_end): coverage map, auto UI ring, ranking and anchors. */
#ifndef MORVELANT_WS_PREWALK_H
#define MORVELANT_WS_PREWALK_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

void gpu_coverage_frame_end(uint32_t start);
/* Passes made (+1 more for each abandoned walk). */
uint32_t ws_prewalk_list_counter(void);

#ifdef __cplusplus
}
#endif
#endif
