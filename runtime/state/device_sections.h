/* The device sections the blob carries for the serial port (13), the CD-ROM controller
 * (11) and the SPU (9, 21 check): their owners' size, write, check and load functions. */
#ifndef MORVELANT_STATE_DEVICE_SECTIONS_H
#define MORVELANT_STATE_DEVICE_SECTIONS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

uint32_t sio_state_size(void);
void sio_save_state(uint8_t* out);
uint32_t sio_state_size_check(const uint8_t* data, uint32_t size);
uint32_t sio_load_state_checked(const uint8_t* data, uint32_t size);

uint32_t cdrom_state_size(void);
int cdrom_save_state(uint8_t* buffer);
int cdrom_validate_state(const uint8_t* data, uint32_t size);
int cdrom_load_state(const uint8_t* data, uint32_t size);

uint32_t spu_state_size(void);
void spu_state_write(uint8_t* buffer);
int spu_state_validate(const uint8_t* buffer, uint32_t size);
int spu_state_load(const uint8_t* buffer, uint32_t size);
void spu_state_after_load(void);
int spu_cd_ring_state_check(const uint8_t* buffer, uint32_t size);

/* True while stand-ins stand for the device sections (tests skip the cases that need
 * the real ones); 0 once the owners' sections are linked. */
int state_device_sections_pending(void);

#ifdef __cplusplus
}
#endif
#endif
