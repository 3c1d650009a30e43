/* The overlay capture store: JSON snapshots of the RAM pages that held executed or
 * dispatched guest code, for the external overlay compiler. The newest snapshot is the
 * store file; every distinct one is kept in "<store>.d/<digest>.json"; with durable
 * history an addendum log beside the store names each new content (and an immutable copy
 * in a project folder when one is set). Files are only ever replaced by a complete,
 * committed file moved over them. Any thread; the publishing steps share one lock. */
#ifndef MORVELANT_OVERLAYS_CAPTURE_STORE_H
#define MORVELANT_OVERLAYS_CAPTURE_STORE_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAPTURE_STORE_PATH_MAX 768u
#define CAPTURE_STORE_DEFAULT "overlay_captures.json"

/* Null or empty: the default name. A path of 768 bytes or more is refused with a message
 * (false). Starts the preserve writer the first time a path is taken. */
int overlay_capture_set_store_path(const char* path);
const char* overlay_capture_store_path_now(void);
/* Once, after the store path: durable history on or off, the immutable folder (null or
 * empty: none) and the game id the file names carry (null or empty: "UNKNOWN"). */
void overlay_capture_history_init(int durable, const char* immutable_dir, const char* game_id);

/* One snapshot of the selected pages (page_words u32 words, one bit per 4 KiB page; RAM
 * is page_words * 32 pages). segments: the kuseg, kseg0 and kseg1 dispatch bitmaps.
 * The digest when the history holds the snapshot, else 0. */
uint64_t overlay_capture_write_snapshot(uint32_t page_words, const uint32_t* pages, const uint32_t* dispatch,
                                        const uint32_t* const segments[3], const uint32_t* executed,
                                        const uint8_t* ram, const char* reason, uint32_t sequence);
/* The next value of the shared snapshot sequence (the first is 1). */
uint32_t overlay_capture_next_sequence(void);

/* Appends one addendum record: version 1 carries the history file's array, version 2
 * names the immutable copy. */
int write_capture_addendum(const char* history_file, const char* reason, uint64_t digest, uint32_t sequence);
int write_capture_addendum_ref(const char* immutable_path, const char* reason, uint64_t digest, uint32_t sequence);

/* The digest of a file's bytes (0: cannot be read). */
uint64_t overlay_capture_file_digest(const char* path);

/* Tests: every store value back to its start (the writers are not touched). */
void overlay_capture_store_reset(void);

#ifdef __cplusplus
}
#endif
#endif
