/* The runtime service table every overlay shard and the BIOS module receive at their
 * initialisation: 55 pointer-sized slots in a fixed order, the binary interface of shard
 * ABI 35. Slot 7 is always null; slots 9, 10, 11, 43 and 46 hold data addresses. */
#ifndef MORVELANT_OVERLAY_SERVICES_H
#define MORVELANT_OVERLAY_SERVICES_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_SERVICE_SLOTS 55
#define OVERLAY_ABI_VERSION 35u

typedef struct OverlayServices {
    void* slot[OVERLAY_SERVICE_SLOTS];
} OverlayServices;

/* Stores the 55 entries; called before any shard loads. */
void overlay_fill_service_table(void);
/* Fills the table again and returns slot 0. */
void* const* overlay_service_table(void);

/* Slot 0: guest code called from a shard, run until it returns to return_address. */
void overlay_call_guest(cpu_state* ctx, uint32_t target, uint32_t return_address);
/* Slot 16: the shard function does not take this call; the caller interprets it. */
void overlay_decline(cpu_state* ctx, uint32_t value, uint32_t value2);

/* The decline flag slot 16 sets, and what it was given (the debug status shows them). */
typedef struct overlay_decline_state {
    int32_t flag;
    uint32_t value, value2;
    uint64_t calls;
} overlay_decline_state;
extern overlay_decline_state overlay_declined;

/* The dispatcher's unwind words whose addresses are slots 9 to 11 (the run loop keeps
 * its own flag; these are what shards and the shadow diff read and write). */
extern uint32_t dispatch_unwind_pending;
extern uint64_t dispatch_unwind_requests, dispatch_unwind_done;

#ifdef __cplusplus
}
#endif
#endif
