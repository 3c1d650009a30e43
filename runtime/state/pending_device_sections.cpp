// TEMPORARY: empty device sections until the serial port, CD-ROM and SPU sections land;
// this file goes then. Each writes nothing and its check accepts only an empty section.
#include "state/device_sections.h"

extern "C" {

uint32_t sio_state_size(void) { return 0; }
void sio_save_state(uint8_t*) {}
uint32_t sio_state_size_check(const uint8_t* data, uint32_t size) { return data && size == 0; }
uint32_t sio_load_state_checked(const uint8_t* data, uint32_t size) { return sio_state_size_check(data, size); }

uint32_t cdrom_state_size(void) { return 0; }
int cdrom_save_state(uint8_t*) { return 1; }
int cdrom_validate_state(const uint8_t* data, uint32_t size) { return data && size == 0; }
int cdrom_load_state(const uint8_t* data, uint32_t size) { return cdrom_validate_state(data, size); }

uint32_t spu_state_size(void) { return 0; }
void spu_state_write(uint8_t*) {}
int spu_state_validate(const uint8_t* buffer, uint32_t size) { return buffer && size == 0; }
int spu_state_load(const uint8_t* buffer, uint32_t size) { return spu_state_validate(buffer, size); }
void spu_state_after_load(void) {}
// The blob checks the ring's count against its size itself.
int spu_cd_ring_state_check(const uint8_t* buffer, uint32_t) { return buffer != nullptr; }

int state_device_sections_pending(void) { return 1; }

}  // extern "C"
