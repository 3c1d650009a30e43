/* Guest faults and the fatal stop: the single road by which the program stops on an
 * unrecoverable condition, and the process-level handlers that record why it ended. */
#ifndef MORVELANT_FAULT_H
#define MORVELANT_FAULT_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the text to psx_crash.txt (in the report folder), then stops. */
void fatal_crash(const char* text) __attribute__((noreturn));
/* Writes the run report and the fatal freeze dump once, prints the reason's first line
 * on stderr ("FATAL: ...") and ends the process with code 1; while a debug transport
 * listens it serves debug commands first, for as long as the transport stays up. */
void fatal_halt(const char* text) __attribute__((noreturn));
/* printf-style fatal_crash (the text is limited to 1,024 bytes). */
void fatal_crashf(const char* format, ...) __attribute__((noreturn, format(printf, 1, 2)));
void fatal_set_exit_origin(const char* name);
const char* fatal_exit_origin(void);

/* A guest program that returns to PC 0 ends the run in order; its return value (v0) may
 * say why, as the project's own programs do. The exit origin for that value:
 * "pad_start", "frame_limit", else "guest_return". */
#define GUEST_EXIT_PAD_START 0xE0001u
#define GUEST_EXIT_FRAME_LIMIT 0xE0002u
const char* guest_exit_origin(uint32_t v0);
/* What a boot ROM's failed-boot result code means ("no PS-X EXE named by SYSTEM.CNF",
 * ...); null for a code it does not have. */
const char* boot_failure_text(uint32_t result_code);

/* The debug command server's view for the halt: listening answers 1 and the port
 * while a transport is active; service runs the pending commands. */
typedef struct fatal_debug_server {
    int32_t (*listening)(int32_t* port);
    void (*service)(void);
} fatal_debug_server;
void fatal_set_debug_server(const fatal_debug_server* server);

void install_crash_handlers(void);
/* From now on SIGINT and SIGTERM wait for the host frame, which ends the run itself. */
void defer_stop_signals(void);

/* The BREAK code by which a boot ROM says it could not boot the disc, its result code in
 * a0: the run goes on to the ROM's own end and start-up then stops with a failed boot. */
#define FAULT_BREAK_BOOT_FAILED 0xB0000u

/* Guest traps that end the run. */
void report_address_error(cpu_state* cpu, uint32_t address, uint32_t pc);
/* Stops, except for the failed-boot BREAK from the BIOS ROM, which is recorded and returns. */
void report_guest_break(cpu_state* cpu, uint32_t code, uint32_t pc);
/* 1 with the ROM's result code once a failed boot was recorded, else 0. */
int32_t fault_boot_failed(uint32_t* result_code);
void report_guest_overflow(cpu_state* cpu) __attribute__((noreturn));
/* A dispatch target without code: resolves trampolines and jump tables, stops on a
 * misaligned target or (fail-fast on) an unresolved one; else pc = next pc or 0. */
void report_dispatch_failure(cpu_state* cpu, uint32_t target, uint32_t phys);

/* Tests: origin, report counts and cached switches back to start. */
void fault_reset(void);
void fault_dispatch_reset(void);

#ifdef __cplusplus
}
#endif
#endif
