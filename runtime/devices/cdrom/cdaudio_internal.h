/* The player's connection to the controller, shared by its files. */
#ifndef MORVELANT_DEVICES_CDAUDIO_INTERNAL_H
#define MORVELANT_DEVICES_CDAUDIO_INTERNAL_H
#include "devices/cdrom/cdaudio.h"

/* The connected view; every pointer is valid (unconnected fields read as zero). */
const cdaudio_drive& cdaudio_drive_view(void);
void cdaudio_event(uint8_t kind, uint32_t addr, uint32_t value);

#endif
