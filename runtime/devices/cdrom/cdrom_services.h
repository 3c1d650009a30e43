/* The debug event taps the CD-ROM controller calls: the core's execution event ring. */
#ifndef MORVELANT_DEVICES_CDROM_SERVICES_H
#define MORVELANT_DEVICES_CDROM_SERVICES_H
#include "core/time/event_ring.h"
#endif
