/* The data-shard recorder: for a stretch of guest execution, the RAM and scratchpad
 * bytes read before they were written. Nothing arms a recording in this program, so the
 * flag stays clear and every note and poison returns at once; the bus still makes its
 * calls and the debug command still reports the statistics. */
#ifndef MORVELANT_DATASHARD_H
#define MORVELANT_DATASHARD_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DATASHARD_BUDGET 0x400000u

/* The recording flag is mem_fast_path.datashard_recording (mem_hooks.h): set while a
 * recording runs, when the fast RAM paths give way to the bus, whose reads and writes
 * then report to the recorder. */

void datashard_note_read(uint32_t address, uint32_t bytes);
void datashard_note_range(uint32_t address, uint32_t bytes);
void datashard_poison_dma(void);
void datashard_poison_thread(void);

/* The debug command's switch and statistics (JSON members without braces); the length. */
void datashard_set_enabled(int value);
int datashard_stats(char* buffer, unsigned size);
/* "<cache>/<game id>/datashards", made folder by folder; 0 when it cannot be. */
int datashard_dir_init(const char* cache_dir, const char* game_id);

/* Tests: a recording armed under a key (the program never arms one), and everything
 * back to its start. */
void datashard_arm_for_test(uint32_t key);
void datashard_reset(void);
/* Tests: whether the byte at the recorder's index was read first, and its copy. */
int datashard_first_read(uint32_t index, uint8_t* value);

#ifdef __cplusplus
}
#endif
#endif
