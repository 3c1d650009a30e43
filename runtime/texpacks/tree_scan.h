/* Loading a replacement-tree pack: the replacements folder is walked, every candidate
 * file's name read into its texture key and entered in the pack's table, then the pack's
 * config.yaml is read. Problems with single files are counted in the pack's error list;
 * only a root that is no folder, an unreadable tree or a passed limit fails the load. */
#ifndef MORVELANT_TEXPACKS_TREE_SCAN_H
#define MORVELANT_TEXPACKS_TREE_SCAN_H
#include <cstddef>
#include <cstdint>

struct ReplacementTreePack;

constexpr uint64_t TEXPACK_SCAN_MAX_VISITED = 0x100000;
constexpr size_t TEXPACK_SCAN_MAX_FILES = 0x40000;
constexpr int TEXPACK_SCAN_MAX_DEPTH = 16;

/* All zero for a missing pack; the texts belong to the pack. */
struct ReplacementTreeInfo {
    const char* root;
    const char* messages;  // the error list, the last error, the writer's error, joined by "; "
    uint64_t entry_count;
    uint64_t ambiguous_count;
    uint64_t pack_error_count;
    uint64_t dumped_textures;       // dump jobs queued so far
    uint64_t pending_dump_sources;  // changed snapshots that hold uses
    uint64_t pending_dump_uses;     // the uses they hold
    uint64_t snapshot_bytes;
    uint64_t decoded_images;
    uint64_t decode_evictions;
    uint64_t decoded_bytes;
};

/* `root` names the pack folder, or its replacements folder itself (the name in any ASCII
 * case). 1 with *out_pack set to a new pack; 0 with *out_pack null and the message in
 * `error` (snprintf semantics; nothing for a null buffer or size 0). Never throws. */
int texpack_scan_replacements(const char* root, ReplacementTreePack** out_pack, char* error, size_t error_size);
/* Drains the pack's dumps, then destroys it; null is allowed. */
void texpack_free_replacement_tree(ReplacementTreePack* pack);
/* Zeroes *info (null does nothing) and fills it from the pack. */
void texpack_replacement_tree_info(ReplacementTreePack* pack, ReplacementTreeInfo* info);

#endif
