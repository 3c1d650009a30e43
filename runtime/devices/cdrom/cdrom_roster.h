/* The multi-disc roster: the disc image paths start-up hands over, the disc in the drive,
 * and disc changes that open the lid, swap the image and let the lid close two seconds of
 * guest time later. Every change attempt is kept in a 32-record history. */
#ifndef MORVELANT_DEVICES_CDROM_ROSTER_H
#define MORVELANT_DEVICES_CDROM_ROSTER_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DISC_ROSTER_MAX 8
#define DISC_ROSTER_PATH_MAX 1024
#define DISC_CHANGE_HISTORY 32

/* Origins of a change. */
enum {
    DISC_CHANGE_MENU = 1, DISC_CHANGE_HOTKEY_REINSERT = 2, DISC_CHANGE_DEBUG_SELECT = 3,
    DISC_CHANGE_DEBUG_REINSERT = 4, DISC_CHANGE_DEBUG_MENU = 5, DISC_CHANGE_AUTO = 6
};

/* Results of a change. */
enum {
    DISC_CHANGE_OK = 0, DISC_CHANGE_NO_ROSTER = 1, DISC_CHANGE_OUT_OF_RANGE = 2, DISC_CHANGE_NETPLAY = 3,
    DISC_CHANGE_OPEN_FAILED = 4
};

typedef struct disc_change_record {
    uint64_t seq;
    uint64_t cycle;
    int32_t reason, requested, from, to, status, rewind_dropped;
} disc_change_record;

typedef void (*disc_change_fn)(void* user, int disc, const char* path);

/* What a change tells the save states above the devices; empty entries are skipped. */
typedef struct disc_roster_links {
    int (*rewind_clear)(void);            /* returns the snapshots dropped */
    void (*menu_invalidate)(void);        /* the save-state menu picture */
    void (*set_disc_token)(int disc);     /* the slot names' disc token; 0 clears it */
    int (*netplay_active)(void);
    int (*menu_image)(const uint32_t** pixels, int* width, int* height); /* the save-state menu */
} disc_roster_links;
void disc_roster_set_links(const disc_roster_links* links);

void disc_roster_set(const char* const* paths, int count, int current);
int disc_roster_raw_count(void);
int disc_roster_count(void);
const char* disc_roster_path(int n);
const char* disc_roster_entry(int n);
int disc_roster_index(void);
int disc_roster_current(void);
/* 1 when disc n is in the drive. The new image is opened before the current one is
 * closed: an image that does not open changes nothing (no lid cycle). */
int disc_roster_insert(int n);
int disc_roster_select(int n, int reason);
/* -1 when nothing was done (no record). */
int disc_roster_auto_select(int n, int requested);
void disc_roster_auto_reset(void);
void disc_roster_set_callback(disc_change_fn fn, void* user);
/* Records written; out (32 records, record k at k mod 32) may be null. */
uint64_t disc_roster_history(disc_change_record* out);
const char* disc_change_reason_name(int reason);
const char* disc_change_status_name(int status);
/* The save-state menu's picture through the links: 0 with null, 0, 0 while it is closed
 * or nothing is linked. */
int overlay_menu_image(const uint32_t** pixels, int* width, int* height);

/* Tests: empty roster, no links, no callback, no history. */
void disc_roster_reset(void);

#ifdef __cplusplus
}
#endif
#endif
