/* The freeze watchdog: heartbeat file, freeze classification and dumps. */
#ifndef MORVELANT_FREEZE_WATCHDOG_H
#define MORVELANT_FREEZE_WATCHDOG_H
#ifdef __cplusplus
extern "C" {
#endif

void start_freeze_watchdog(const char* name);
void watchdog_set_paused(int flag);
/* Once per process: the dump of a fatal stop. */
void freeze_dump_fatal(const char* text);

#ifdef __cplusplus
}
#endif
#endif
