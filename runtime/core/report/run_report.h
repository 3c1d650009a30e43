/* psx_last_run_report.json: the account every run leaves of how it ended. */
#ifndef MORVELANT_RUN_REPORT_H
#define MORVELANT_RUN_REPORT_H
#include <stddef.h>

#include "platform/native_fault.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RUN_REPORT_FILE "psx_last_run_report.json"
#define RUN_REPORT_BUFFER_SIZE 8388608u

/* Builds and writes the report; `native_record` is the crash handler's exception
 * record (a platform_native_fault; null outside a crash). The file is written twice:
 * complete with "native_stack": null, then with the native stack scan and the dispatch
 * histories. A second writer while one is busy (another thread, or a crash inside the
 * scan) is refused: the file already on disk stays. */
void write_run_report(const char* reason, const void* native_record);

/* The exit paths. Each writes the report once for its cause. */
/* Normal end (the exit hook): reason "atexit", unless a fatal stop was reported. */
void run_report_at_exit(void);
/* A fatal stop: the first fatal text becomes the reason and the fatal freeze dump is
 * written; later fatal stops only keep the first text. */
void run_report_fatal_stop(const char* fatal_text);
/* Before a fail-fast unknown dispatch ends the run: reason
 * "fail_fast_unknown_dispatch" (the fatal stop that follows writes its own). */
void run_report_fail_fast(void);
/* A fatal signal: with a native fault record the reason is "seh" and the record is
 * reported, else "signal_%d"; the reason becomes the fatal text when none exists, then
 * the fatal freeze dump is written. */
void run_report_signal(int signal_number, const platform_native_fault* record);

/* The first fatal text of the process (null until a fatal stop). */
const char* report_fatal_text(void);
/* Records `text` (null: "(fatal)") as the fatal text unless one exists. Returns 1 when
 * this call set it. */
int report_note_fatal(const char* text);

/* Appends the "native_stack" member: the program's text range and the candidate
 * return addresses found on the stack from `start` (null: the current stack pointer)
 * up to the thread's stack base. */
void report_native_stack(char* buffer, size_t capacity, size_t* position, const void* start);

#ifdef __cplusplus
}
#endif
#endif
