/* The card read log and the card data-write trace: which sectors the guest read from a
 * memory card, and where the first store of each byte read from the card's data port
 * landed in guest RAM. Fed by the card protocol, the RX register read and the bus's RAM
 * stores; read by the debug commands. Guest thread only. */
#ifndef MORVELANT_CARD_LOG_H
#define MORVELANT_CARD_LOG_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define CARD_READ_LOG_SIZE 32
#define CARD_DATA_WRITE_RING 4096u

typedef struct card_read_entry {
    uint64_t seq, cycle;
    uint32_t current_func, last_store_pc;
    uint32_t dest_ram;  /* no destination is recorded: 0 */
    uint16_t sector;
    uint8_t slot, cmd, checksum, data_index;
    uint8_t data[16];
} card_read_entry;

typedef struct card_data_write {
    uint64_t seq, cycle;
    uint32_t addr, value, store_pc, func;
    uint16_t mc_state;
    uint8_t mc_index, width, slot;
} card_data_write;

/* Appends while fewer than 32 entries are held; later reads are dropped until a reset. */
void card_read_log_add(uint8_t slot, uint8_t cmd, uint16_t sector, uint8_t checksum, uint8_t data_index,
                       const uint8_t* buffer);
void card_read_log_reset(void);
/* The held entries; returns their count. */
uint32_t card_read_log_entries(const card_read_entry** out);

/* A byte the guest read from the data port in the read-data states: the next store
 * whose low byte equals it is recorded (replacing an earlier pending byte). */
void card_data_arm(uint8_t byte, uint32_t card_state, uint8_t data_index, uint8_t slot);
/* Every bus store to RAM: 1 when it matched the pending byte and was recorded. */
int debug_card_match_trace(uint32_t address, uint32_t value, uint32_t width);
/* The ring, its running count and write index; returns min(count, ring size). */
uint32_t card_data_writes_view(const card_data_write** ring, uint64_t* count, uint32_t* index);
void card_data_write_reset(void);

/* Fills the bus's store-trace slot (the serial port's start-up). */
void card_log_install(void);

#ifdef __cplusplus
}
#endif
#endif
