// Stand-in for load acceleration: the drive runs at the console's own speed (divisor 1,
// no warm routes), so every delay passes unscaled. The real accelerator replaces this file.
#include "devices/cdrom/cdrom_internal.h"

void cdrom_accel_reset(void) {}
int cdrom_scaled_delay(int cycles) { return cycles; }
int cdrom_scaled_read_delay(int cycles) { return cycles; }
int32_t cdrom_speed_divisor(void) { return 1; }
int32_t cdrom_delay_cap(void) { return 1; }
int cdrom_warm_route_active(void) { return 0; }
void cdrom_warm_route_wait(uint32_t) {}
void cdrom_warm_route_see_target(int32_t) {}
void cdrom_activity_note(int32_t, int32_t) {}
