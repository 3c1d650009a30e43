/* The pieces the run report, the freeze dumps and the heartbeat share: the bounded
 * append, text escaping, hexadecimal bytes, side-effect-free guest memory peeks and
 * the addresses of the peeks made around the guest's registers. */
#ifndef MORVELANT_REPORT_TEXT_H
#define MORVELANT_REPORT_TEXT_H
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends the formatted piece when it fits entirely (with its terminating zero) and
 * advances *position: 1. A piece that does not fit is dropped, the position and the
 * text stay as they were: 0. */
int report_append(char* buffer, size_t capacity, size_t* position, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int report_append_v(char* buffer, size_t capacity, size_t* position, const char* format,
                    va_list args);
/* Appends raw bytes under the same rule. */
int report_append_bytes(char* buffer, size_t capacity, size_t* position, const void* data,
                        size_t size);

/* Output limits of the escaped texts. */
#define REPORT_REASON_LIMIT 383u     /* reasons and the fatal text */
#define REPORT_DEGRADED_LIMIT 639u   /* the autocompile degradation reason */
#define REPORT_NAME_LIMIT 519u       /* module names */

/* How control characters are treated by report_escape. */
typedef enum report_escape_controls {
    REPORT_DROP_CONTROLS,
    REPORT_SPACE_CONTROLS,
} report_escape_controls;
/* Escapes '"' and '\\' with a backslash, drops control characters or turns them into
 * spaces, and writes at most `limit` bytes of output (an escape is never split).
 * `out` needs limit + 1 bytes. Returns the length. */
size_t report_escape(const char* text, char* out, size_t limit, report_escape_controls mode);
/* The reason's form: controls dropped, at most 383 bytes, "(unknown)" when empty. */
size_t report_escape_reason(const char* text, char* out, size_t size);

/* Reads guest memory for a report without side effects: scratchpad addresses up to
 * the scratchpad's end, main RAM (physical below 0x800000, through the RAM size mask)
 * up to the RAM's end, nothing elsewhere. Returns the bytes copied. */
size_t report_peek(uint32_t addr, void* dest, size_t length);

/* Appends the bytes in lower-case hexadecimal. */
int report_append_hex(char* buffer, size_t capacity, size_t* position, const uint8_t* data,
                      size_t size);

/* The register-based peeks: "ra", "s0", "jal_target", "overlay_80165000". */
enum { REPORT_PEEK_RA, REPORT_PEEK_S0, REPORT_PEEK_JAL, REPORT_PEEK_OVERLAY, REPORT_PEEK_COUNT };
typedef struct report_peek_plan {
    uint32_t addr;
    uint32_t length;   /* wanted; 0 for a jal_target without a J/JAL */
} report_peek_plan;
extern const char* const report_peek_names[REPORT_PEEK_COUNT];
/* Where each peek reads; without a context the register peeks read from address 0. */
void report_plan_peeks(const cpu_state* cpu, report_peek_plan out[REPORT_PEEK_COUNT]);
/* Appends {"addr":"0x%08X","len":%d,"hex":"..."} for one peek. */
int report_append_peek(char* buffer, size_t capacity, size_t* position,
                       const report_peek_plan* plan);

/* The compact CPU text of the heartbeat and the dumps ("  \"cpu\":{...},\n  \"scratchpad\"
 * ...\"ram_peeks\":{...}"), limited to `limit` bytes of the buffer: nothing when the
 * room is less than 64 bytes. Returns 1 when appended. */
int report_append_cpu_compact(char* buffer, size_t capacity, size_t* position, size_t limit,
                              const cpu_state* cpu);

#ifdef __cplusplus
}
#endif
#endif
