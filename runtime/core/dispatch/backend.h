/* BIOS backends: a record with two entries into guest BIOS code and the descriptor of
 * the image its code was generated from. Exactly one backend is current; every entry
 * into guest BIOS code goes through it. */
#ifndef MORVELANT_BACKEND_H
#define MORVELANT_BACKEND_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The first 56 bytes are shared with the BIOS module library (its backend export);
 * the dispatch table behind them is what the runtime's own dispatcher reads. */
typedef struct bios_backend {
    const bios_descriptor* descriptor;  /* null: refused */
    void (*enter)(cpu_state* cpu, uint32_t pc);
    void (*call)(cpu_state* cpu, uint32_t pc, uint32_t return_pc);
    const void* kernel_entries;
    uint32_t kernel_entry_count;
    const void* patch_ranges;
    uint32_t patch_range_count;
    const bios_dispatch_row* rows;
    uint32_t row_count;
} bios_backend;

#define BIOS_BACKEND_MAX 8

void bios_backend_seed(void);
int32_t bios_backend_register(const bios_backend* backend);
/* The registered backend at index in registration order; null past the end. */
const bios_backend* bios_backend_at(uint32_t index);
const bios_backend* bios_backend_current(void);
int32_t bios_backend_has_unready(void);
int32_t bios_backend_select(const bios_backend* backend);
/* The backend selected last (null before any selection). */
const bios_backend* bios_backend_selected(void);
/* The copied descriptor head of the selected backend (zeroes before any selection). */
const bios_descriptor* bios_backend_head(void);

void bios_backend_enter(cpu_state* cpu, uint32_t pc);
void bios_backend_call(cpu_state* cpu, uint32_t pc, uint32_t return_pc);

typedef struct bios_plan_request {
    int32_t tier_requested;
    int32_t keep_intro;
    int32_t skip_requested;
    int32_t tier_anchor;
    int32_t skip_anchor;
    int32_t skip_allowed;
} bios_plan_request;
typedef struct bios_plan {
    int32_t tier_on;
    int32_t skip_on;
    int32_t tier_unavailable;
    int32_t skip_unavailable;
} bios_plan;
bios_plan bios_backend_plan(bios_plan_request request);
void bios_backend_configure(int32_t tier, int32_t boot_skip);
/* Prints the start-up lines of a plan for the selected backend's image. */
void bios_backend_print_plan(const bios_plan* plan);

const char* bios_backend_name(void);
int32_t bios_boot_skipped(void);
int32_t bios_boot_skip_pending(void);
int32_t bios_kernel_tier_on(void);

/* The interpreted backend: no native rows, registered after the compiled-in one. Its
 * descriptor is made from the loaded image (start-up calls this after loading it). */
const bios_backend* bios_interp_backend(void);
void bios_interp_backend_describe(const uint8_t* image, uint32_t size);
/* The compiled-in backend (generated/). */
const bios_backend* bios_builtin_backend(void);

/* Tests: empties the registry and turns the accelerations off. */
void bios_backend_reset(void);

/* The BIOS-call log of the high-level BIOS hook. */
#define BIOS_CALL_LOG_SIZE 16384u
enum { BIOS_CALL_PASSED = 0, BIOS_CALL_NATIVE = 1, BIOS_CALL_BOOT_SKIP = 2 };
typedef struct bios_call_log_record {
    uint64_t seq;
    uint64_t first_cycle;
    uint64_t last_cycle;
    uint32_t vector; /* 0xA0, 0xB0, 0xC0, or the PC of a boot skip */
    uint32_t function;
    uint32_t a[4];
    uint32_t ra;
    uint32_t result;
    uint32_t repeat;
    uint32_t tcb;
    uint32_t kind; /* BIOS_CALL_* */
    uint32_t in_handler;
} bios_call_log_record;
uint64_t bios_call_log_total(void);
const bios_call_log_record* bios_call_log_entry(uint64_t seq);
/* Appends a call, or raises the count of an identical one among the last 8. */
void bios_call_record(uint32_t vector, uint32_t function, cpu_state* cpu, uint32_t result, uint32_t kind);
/* The hook the configuration installs in the dispatcher: 1 when the call was performed
 * here and the BIOS code is skipped. */
int32_t bios_call_hook(cpu_state* cpu, uint32_t phys);
/* The B0 event functions over the guest's event control blocks: 1 when performed. */
int32_t bios_hle_event_call(cpu_state* cpu, uint32_t function);
/* The hook takes the boot skip: 1 the first time while it is on, then 0. */
int32_t bios_backend_take_boot_skip(void);
void bios_call_log_reset(void);

#ifdef __cplusplus
}
static_assert(sizeof(bios_call_log_record) == 72, "BIOS-call records are 72 bytes");
static_assert(offsetof(bios_backend, patch_range_count) == 48, "the shared record ends at 56");
#endif
#endif
