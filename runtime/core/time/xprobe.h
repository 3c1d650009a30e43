/* Execution probes: crossings between native code and guest functions called through
 * the runtime, watched per frame; the run stops when crossings or host stack use pass
 * armed thresholds. */
#ifndef MORVELANT_XPROBE_H
#define MORVELANT_XPROBE_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XPROBE_MAX_WATCH 32u
#define XPROBE_EVENT_RING 16384u
#define XPROBE_SUMMARY_RING 512u

/* Around each guest call native code makes: phase 0 before, 1 after. */
void xprobe_tap_native_entry(const uint32_t* regs, uint32_t target, uint32_t ret, int32_t phase);
/* Thresholds (0 or less: off); clears the tripped flag. */
void xprobe_arm_thresholds(int32_t frame_trip, int32_t stk_kb, int32_t warmup);
/* Replaces the watch list from a text list of PCs. */
void xprobe_set_watch(const char* text);
uint32_t xprobe_watch_count(void);
uint32_t xprobe_watch_item(uint32_t index);
int32_t xprobe_tripped(void);
int xprobe_json(char* buf, size_t size);
/* xprobe_json into a buffer of its own: the run report's member. */
const char* xprobe_report_text(void);
/* Everything back to its start, the environment unread again (tests). */
void xprobe_reset(void);

#ifdef __cplusplus
}
#endif
#endif
