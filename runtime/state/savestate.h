/* Save-state slots 0-11 and their service: requests are recorded (hotkeys, menus, debug
 * commands, PSX_LOAD_SLOT) and served by the scheduler slice at a safe point. */
#ifndef MORVELANT_SAVESTATE_H
#define MORVELANT_SAVESTATE_H
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAVESTATE_SLOTS 12
#define STATE_THUMB_WIDTH 128
#define STATE_THUMB_HEIGHT 96

typedef struct savestate_status {
    uint32_t generation;
    int32_t pending;
    int32_t last_ok;
    int32_t last_op; /* 1 = load */
    int32_t last_slot;
} savestate_status;

void savestate_configure(const char* root, uint32_t bios_word, uint32_t entry_word, const char* bios_tag,
                         uint32_t open_bios_word);
void savestate_set_disc_token(int disc_number);
/* Null or empty: no content plan (verified, no token). A 64-digit hex digest: verified,
 * "_mods_<digest>". Anything else: unverified. Returns the verified flag. */
int savestate_set_mods_token(const char* digest);

int savestate_request_save(int slot);
int savestate_request_load(int slot);
void savestate_service(cpu_state* cpu, uint32_t hint_pc);
int32_t savestate_pending(void);
void savestate_status_get(savestate_status* out);
void savestate_status_json(char* buffer, size_t size);

int savestate_slot_exists(int slot);
int savestate_slot_mtime(int slot, time_t* out);
int savestate_slot_path(int slot, char* buffer, size_t size);
const char* savestate_slot_dir(void);
void savestate_identity(uint32_t* bios_word, uint32_t* entry_word);
const char* savestate_current_path(void);

int write_state_thumbnail(int slot);
int read_state_thumbnail(int slot, uint32_t* pixels, int width, int height);

int savestate_valid_resume_pc(uint32_t pc);

/* Told of every save or load that ended (is_load, slot 0..11, ok); null: nobody. */
typedef void (*savestate_notice_fn)(int is_load, int slot, int ok);
void savestate_set_notice_hook(savestate_notice_fn hook);

/* Brings the CPU copy of VRAM up to date before a slot thumbnail or a rewind picture is
 * taken from it (the OpenGL renderer draws on the card); null: the CPU copy is current. */
typedef void (*savestate_vram_sync_fn)(void);
void savestate_set_vram_sync(savestate_vram_sync_fn sync);

/* Called once the machine holds a loaded state or rewind snapshot, before the guest
 * goes on (the host's after-load work); null: nobody. */
typedef void (*savestate_after_load_fn)(void);
void savestate_set_after_load_hook(savestate_after_load_fn hook);

/* What the host asks of the game around a save or load: whether a save must wait,
 * the work just before one is written and after it, whether a load is allowed now.
 * Empty entries: no wait, nothing to do, loads allowed. */
typedef struct savestate_host_hooks {
    int (*save_must_wait)(void);
    void (*before_save)(void);
    void (*saved)(int ok);
    int (*load_allowed)(void);
} savestate_host_hooks;
void savestate_set_host_hooks(const savestate_host_hooks* hooks);

/* The slice's save-state entries (pending and service) filled in. */
struct slice_hooks;
void savestate_fill_slice_hooks(struct slice_hooks* hooks);

/* A disc change's entries (rewind ring, menu picture, disc token) filled in. */
struct disc_roster_links;
void savestate_fill_disc_links(struct disc_roster_links* links);

/* Tests: back to unconfigured with no request and no history. */
void savestate_reset(void);

#ifdef __cplusplus
}
#endif
#endif
