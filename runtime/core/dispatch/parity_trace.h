/* The thread-transition trace (dispatches and thread switches, with watched words and
 * who last wrote them) and the device-event trace (interrupt raises). Both record only
 * while armed; their rings are allocated when first armed. */
#ifndef MORVELANT_PARITY_TRACE_H
#define MORVELANT_PARITY_TRACE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define PARITY_RING_SIZE 131072u
#define PARITY_WATCH_MAX 6
#define DEVICE_EVENT_RING_SIZE 1048576u

enum { PARITY_DISPATCH = 0, PARITY_YIELD = 3, PARITY_TRIGGER = 6 };

typedef struct parity_record {
    uint64_t seq;
    uint32_t frame, kind;
    uint64_t cycle;
    uint32_t cur_tcb, pc, ra, sp, epc, state, target;
    uint32_t w[6], wwpc[6];
    uint64_t wwcy[6];
    uint32_t wwf[6], wwt[6];
} parity_record;

typedef struct device_event_record {
    uint64_t seq, cycle;
    uint32_t frame, source, detail;
} device_event_record;

/* Cheap tests for the hot paths. */
extern int32_t parity_trace_armed_flag;
extern int32_t device_event_trace_armed_flag;

void parity_trace_configure(uint32_t filter_tcb, uint32_t trigger, int32_t epc_offset, int32_t state_offset,
                            const uint32_t* words, int32_t count);
void parity_trace_arm(int32_t flag);
int32_t debug_parity_trace_armed(void);
int32_t parity_trace_frozen(void);
uint64_t parity_trace_total(void);
void parity_trace_reset(void);
uint32_t parity_trace_copy(parity_record* out, uint32_t n);
void debug_parity_watch_write(uint32_t addr, uint32_t width, uint32_t store_pc);
typedef uint32_t (*parity_word_reader)(void* context, uint32_t addr);
void debug_parity_trace_transition(uint32_t kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target,
                                   parity_word_reader read, void* context);
const char* parity_kind_name(uint32_t kind);
/* The recorders' guest word reader: a bus read without side effects. */
uint32_t parity_guest_word(void* context, uint32_t addr);

void device_event_trace_arm(int32_t flag);
int32_t device_event_trace_armed(void);
uint64_t device_event_trace_total(void);
void debug_irq_parity_note(uint32_t line, uint32_t detail);
void device_event_trace_reset(void);
uint32_t device_event_trace_copy(device_event_record* out, uint32_t n);
const char* device_event_trace_source_name(uint32_t line);

/* Start-up: PSX_PARITY_TRACE and PSX_DEVTRACE with their settings and lines. */
void parity_trace_startup(void);

#ifdef __cplusplus
}
#endif
#endif
