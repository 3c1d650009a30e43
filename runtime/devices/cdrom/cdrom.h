/* The CD-ROM controller: four byte registers at 0x1F801800-0x1F801803 whose meaning
 * depends on a 2-bit index, parameter/response/data FIFOs, interrupt line 2, the drive
 * commands and the sector reads that feed DMA channel 3. */
#ifndef MORVELANT_DEVICES_CDROM_H
#define MORVELANT_DEVICES_CDROM_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CDROM_REG_BASE 0x1F801800u
#define CDROM_SECTOR_BYTES 2340
#define CDROM_RING_SLOTS 8
#define CDROM_IRQ_DELAY 5000u
#define CDROM_NO_EVENT 0xFFFFFFFFu

/* Interrupt codes. */
enum {
    CDROM_INT_DATA = 1, CDROM_INT_COMPLETE = 2, CDROM_INT_ACK = 3, CDROM_INT_END = 4,
    CDROM_INT_ERROR = 5
};

/* Status byte. */
enum {
    CDROM_STAT_ERROR = 0x01, CDROM_STAT_MOTOR = 0x02, CDROM_STAT_SEEK_ERROR = 0x04,
    CDROM_STAT_ID_ERROR = 0x08, CDROM_STAT_SHELL_OPEN = 0x10, CDROM_STAT_READING = 0x20,
    CDROM_STAT_SEEKING = 0x40, CDROM_STAT_PLAYING = 0x80
};

/* Setmode bits. */
enum {
    CDROM_MODE_AUTOPAUSE = 0x02, CDROM_MODE_REPORT = 0x04, CDROM_MODE_XA_FILTER = 0x08,
    CDROM_MODE_RAW_SIZE = 0x20, CDROM_MODE_XA_ADPCM = 0x40, CDROM_MODE_DOUBLE = 0x80
};

/* Cycles of the drive. */
#define CDROM_SECTOR_CYCLES_1X 451584u
#define CDROM_SECTOR_CYCLES_2X 225792u
#define CDROM_LID_CLOSE_CYCLES 67737600u

/* Puts the whole controller into its start state and, with a path, opens it as the
 * current disc. Also plugs the registers into the I/O routing, the steps into the
 * scheduler and the channel 3 source into the DMA controller. */
void cdrom_reset(const char* disc_path);

uint8_t cdrom_read_register(uint32_t address);
void cdrom_write_register(uint32_t address, uint8_t value);

void cdrom_advance(uint32_t elapsed_cycles);
/* Cycles until the next step is needed; 0xFFFFFFFF for none (and while interrupt 2 is
 * masked in `i_mask`). An enabled code answers 0 from its due cycle until the guest
 * acknowledges it. */
uint32_t cdrom_next_event(uint32_t i_mask);
/* The same, less a code already raised: cycles until stepping can change the controller
 * (the catch-up's stepping bound). */
uint32_t cdrom_next_step(void);

/* 1 when a disc is current and the shell is closed. */
int cdrom_disc_present(void);
/* Opens the shell; it closes again by itself 67,737,600 cycles later. */
void cdrom_open_lid(void);

/* DMA channel 3. */
int cdrom_dma_fetch(void);
uint32_t cdrom_dma_read_word(void);
uint32_t cdrom_dma_words_pending(void);

/* Section 11 of the save state: a 4,935-byte base block, then "CDF2" (the sector ring)
 * and "CDF3" (the pending Setloc); the writer writes all three, 23,744 bytes. Due times
 * travel as cycles left. A load checks the whole section first and refuses it (0,
 * nothing changed) unless every value is one the controller can hold. The disc is not
 * part of it. */
#define CDROM_STATE_BASE_SIZE 4935u
#define CDROM_STATE_CDF2_SIZE 23739u
#define CDROM_STATE_SIZE 23744u
uint32_t cdrom_state_size(void);
/* 1 when written into a buffer of cdrom_state_size bytes; a null buffer only counts. */
int cdrom_save_state(uint8_t* buffer);
int cdrom_validate_state(const uint8_t* data, uint32_t size);
int cdrom_load_state(const uint8_t* data, uint32_t size);

/* Reads count user sectors straight from the current disc; 0 without one or on failure. */
int cdrom_read_user_run(uint32_t lba, uint32_t count, uint8_t* buffer);

int32_t cdrom_setloc_lba(void);
int cdrom_data_reading(void);
int cdrom_streaming_read(void);
uint64_t cdrom_int1_count(void);

#ifdef __cplusplus
}
#endif
#endif
