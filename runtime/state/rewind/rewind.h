/* Rewind: a ring of recent uncompressed snapshots taken every few host frames, each with
 * a 128x96 picture; the overlay steps through them and a confirmed one is restored at the
 * next safe point, discarding every newer one. */
#ifndef MORVELANT_REWIND_H
#define MORVELANT_REWIND_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REWIND_PICTURE_WIDTH 128
#define REWIND_PICTURE_HEIGHT 96

typedef struct RewindSlot {
    uint32_t used;
    uint32_t key;
    uint8_t* blob;
    uint64_t length;
    uint64_t capacity;
} RewindSlot;

typedef struct RewindStore {
    RewindSlot* slots;
    int count;
    int used;
    int next_free;
    uint8_t* spare;
    uint64_t spare_capacity;
} RewindStore;

/* Fills buffer (grown as needed, capacity kept in step); returns the length or 0. */
typedef size_t (*rewind_capture_fn)(void* arg, uint8_t** buffer, size_t* capacity);

RewindStore* rewind_store_create(int count);
int rewind_store_put(RewindStore* store, uint32_t key, rewind_capture_fn capture, void* arg);
const uint8_t* rewind_store_get(const RewindStore* store, uint32_t key, size_t* out_length);
int rewind_store_drop_after(RewindStore* store, uint32_t key);
void rewind_store_clear(RewindStore* store);
void rewind_store_destroy(RewindStore* store);

/* Resolved settings: the nearest allowed value, the smaller on a tie. */
uint32_t rewind_snap_interval(int64_t n);
uint32_t rewind_snap_depth(int64_t n);
/* Environment forms: clamped to their ranges first. */
uint32_t rewind_env_interval(int64_t n);
uint32_t rewind_env_fmv_interval(int64_t n);
uint32_t rewind_env_depth(int64_t n);

typedef struct rewind_settings {
    int enabled;
    uint32_t interval, fmv_interval, depth;
} rewind_settings;

void rewind_set_enabled_setting(int on);
void rewind_set_depth_setting(int n);
void rewind_set_interval_setting(int n);
int rewind_enabled(void);
rewind_settings rewind_settings_in_force(void);

void rewind_init(uint32_t bios_word, uint32_t entry_word);
void rewind_shutdown(void);
int rewind_clear(void);
int rewind_available(void);
void rewind_frame_tick(void);
int rewind_capture_due(void);
uint32_t rewind_frame_counter(void);
void rewind_service(cpu_state* cpu, uint32_t hint_pc);
int rewind_take_snapshot(cpu_state* cpu, uint32_t hint_pc);
int rewind_load(cpu_state* cpu, uint32_t key);

int rewind_menu_toggle(void);
int rewind_menu_open(void);
void rewind_menu_input(int left, int right, int confirm, int cancel, uint64_t now_ms);
void rewind_overlay_fade(uint64_t now_ms);
float rewind_overlay_alpha(void);
int rewind_snapshot_count(void);
int rewind_overlay_image(const uint32_t** pixels, int* width, int* height);

/* The strip as the overlay reads it: keys in capture order, pictures and selection. */
int rewind_strip_key(int index, uint32_t* key);
const uint32_t* rewind_strip_picture(int index);
int rewind_selected(void);
/* A pending restore's key (0 when none is requested). */
int rewind_restore_requested(uint32_t* key);
int rewind_image_dirty(void);

/* Tests: back to unresolved settings with nothing allocated. */
void rewind_reset(void);

#ifdef __cplusplus
}
#endif
#endif
