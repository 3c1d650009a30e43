// Placeholder: the watchdog replaces this.
#include "core/freeze_watchdog.h"

extern "C" {
void start_freeze_watchdog(const char*) {}
void watchdog_set_paused(int) {}
void freeze_dump_fatal(const char*) {}
}
