/* The tuning options a replacement-tree pack reads from its config.yaml, with their
 * defaults, in the order the option reader compares keys. */
#ifndef MORVELANT_TEXPACKS_PACK_OPTIONS_H
#define MORVELANT_TEXPACKS_PACK_OPTIONS_H
#include <cstdint>
#include <string_view>

struct ReplacementTreePack;

constexpr uint64_t TEXPACK_MIB = 1048576;

struct PackOptions {
    uint16_t max_vram_write_splits = 0;
    uint16_t max_vram_write_coalesce_width = 0;   // halfwords
    uint16_t max_vram_write_coalesce_height = 0;  // rows
    uint16_t dump_texture_width_threshold = 16;   // texels
    uint16_t dump_texture_height_threshold = 16;
    uint16_t dump_vram_write_width_threshold = 128;   // kept, read by nothing
    uint16_t dump_vram_write_height_threshold = 128;  // kept, read by nothing
    bool dump_texture_pages = false;
    bool dump_full_texture_pages = false;
    bool dump_texture_force_alpha_channel = false;
    bool dump_vram_write_force_alpha_channel = true;  // kept, read by nothing
    bool dump_c16_textures = false;
    bool reduce_palette_range = true;
    bool convert_copies_to_writes = false;
    bool replacement_scale_linear_filter = false;                  // kept, read by nothing
    uint64_t max_hash_cache_entries = 256;                         // kept, read by nothing
    uint64_t max_hash_cache_vram_usage = 64 * TEXPACK_MIB;         // bytes: the upload snapshots' budget
    uint64_t max_replacement_cache_vram_usage = 64 * TEXPACK_MIB;  // bytes: the decoded images' limit
};

/* One top-level config.yaml line. True when `key` is one of the 18 options, also when
 * its value was refused (reported to the pack's error list, the option unchanged);
 * false, with nothing reported, for any other key. */
bool texpack_apply_config_option(ReplacementTreePack& pack, std::string_view key, std::string_view value);

#endif
