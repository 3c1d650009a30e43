/* The texture-pack session: the one pack folder in use, its Hashes.ini pack (when it has
 * one) and its replacement-tree pack, with the replacements and dumping switches. The
 * GPU's hooks (gpu/renderer/texpack_services.h), the HD-textures feature, the debug
 * commands and the save states use it through these functions, all on the emulation
 * thread. No exception leaves any of them. */
#ifndef MORVELANT_TEXPACKS_SESSION_H
#define MORVELANT_TEXPACKS_SESSION_H
#include <stddef.h>
#include <stdint.h>

#include "gpu/renderer/texpack_services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The status the "hd_textures" command prints, each field under its own name. Without a
 * session all zero, the texts empty. The texts stay valid while the session lives. */
typedef struct texpack_diag_info {
    const char* root;
    uint32_t active;
    uint32_t replacements;
    uint32_t dump;
    int32_t format; /* 1 with a Hashes.ini pack, 2 without */
    uint64_t draw_queries;
    uint64_t matched_draws, ready_draws, applied_draws; /* nothing draws replacements */
    uint64_t dumped_textures;
    uint64_t replacement_count;
    const char* diagnostic;
    uint64_t pending_dump_sources;
    uint64_t composition_hits, composition_builds, composition_pixels, gl_uploads, gl_evictions;
    uint64_t decoded_images, decode_evictions, decoded_bytes;
} texpack_diag_info;

/* 1 when the session now serves `root` with the two switches; 0 with the message in
 * `error` and the session before it kept. An empty root with both switches off ends the
 * session. */
int texpack_session_reload(const char* root, int replacements, int dumping, char* error, size_t error_size);
/* The session's own root and switches, reloaded. */
int texpack_session_reload_current(char* error, size_t error_size);
/* Pending dumps reach the disk before the packs go. */
void texpack_session_destroy(void);

/* Forgets every tracked upload of both packs. */
void texpack_reset_tracking(void);
void texpack_set_dumping(int on);
void texpack_diag(texpack_diag_info* out);
/* The Hashes.ini pack's uploads covering texel (x, y) as JSON objects; their count. */
int texpack_uploads_at(int x, int y, char* text, size_t size);

/* "PHDR" version 2: the VRAM's CRC, the Hashes.ini pack's fingerprint and its tracking.
 * The blob is the caller's to free(). */
int texpack_save_residency(uint8_t** blob, size_t* size);
/* 1 when the tracking was restored: same pack, same VRAM. */
int texpack_load_residency(const uint8_t* blob, size_t size);

/* The names the save states and the mod runtime knew these by. */
void texpack_session_close(void);
int texpack_capture_residency(uint8_t** blob, size_t* size);
int texpack_restore_residency(const uint8_t* blob, size_t size);

/* The render thread's synchronisation before the status is read or dumping switched;
 * start-up gives it (null: none runs). */
typedef void (*texpack_render_sync_fn)(const char* reason);
void texpack_set_render_sync(texpack_render_sync_fn sync);

#ifdef __cplusplus
}
#endif
#endif
