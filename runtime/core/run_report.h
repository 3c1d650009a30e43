/* psx_last_run_report.json: the account every run leaves of how it ended. */
#ifndef MORVELANT_RUN_REPORT_H
#define MORVELANT_RUN_REPORT_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Builds and writes the report; `native_record` is the crash handler's exception
 * record (null outside a crash). */
void write_run_report(const char* reason, const void* native_record);

#ifdef __cplusplus
}
#endif
#endif
