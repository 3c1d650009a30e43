/*
 * Stores one config.yaml line in a pack's options by way of a table. Each row pairs a key with a
 * value form and a pointer to a PackOptions member; the key picks the row, the form picks the
 * parser, and the pointer says where the result goes. A refused value leaves its member as it was
 * and adds a message to the pack's error list.
 */
#include "texpacks/pack_options.h"

#include <string>

#include "texpacks/pack_text.h"
#include "texpacks/tree_pack.h"

namespace {

// Entries and Bytes share a parser and a pointer type but differ in their upper limit and unit.
enum class Form { U16, Flag, Entries, Bytes };

// One of the three pointers is set, the one its form uses; apply goes through it without a null
// test, so a row with a mismatched form must not be added.
struct OptionRow {
    const char* key;
    Form form;
    uint16_t PackOptions::*u16 = nullptr;
    bool PackOptions::*flag = nullptr;
    uint64_t PackOptions::*limit = nullptr;
};

// These initialisers are positional, so the order of OptionRow's members matters to all three
// helpers.
constexpr OptionRow number(const char* key, uint16_t PackOptions::*field) { return {key, Form::U16, field}; }
constexpr OptionRow boolean(const char* key, bool PackOptions::*field) { return {key, Form::Flag, nullptr, field}; }
constexpr OptionRow limit(const char* key, Form form, uint64_t PackOptions::*field) {
    return {key, form, nullptr, nullptr, field};
}

const OptionRow kOptions[] = {
    number("MaxVRAMWriteSplits", &PackOptions::max_vram_write_splits),
    number("MaxVRAMWriteCoalesceWidth", &PackOptions::max_vram_write_coalesce_width),
    number("MaxVRAMWriteCoalesceHeight", &PackOptions::max_vram_write_coalesce_height),
    number("DumpTextureWidthThreshold", &PackOptions::dump_texture_width_threshold),
    number("DumpTextureHeightThreshold", &PackOptions::dump_texture_height_threshold),
    number("DumpVRAMWriteWidthThreshold", &PackOptions::dump_vram_write_width_threshold),
    number("DumpVRAMWriteHeightThreshold", &PackOptions::dump_vram_write_height_threshold),
    boolean("DumpTexturePages", &PackOptions::dump_texture_pages),
    boolean("DumpFullTexturePages", &PackOptions::dump_full_texture_pages),
    boolean("DumpTextureForceAlphaChannel", &PackOptions::dump_texture_force_alpha_channel),
    boolean("DumpVRAMWriteForceAlphaChannel", &PackOptions::dump_vram_write_force_alpha_channel),
    boolean("DumpC16Textures", &PackOptions::dump_c16_textures),
    boolean("ReducePaletteRange", &PackOptions::reduce_palette_range),
    boolean("ConvertCopiesToWrites", &PackOptions::convert_copies_to_writes),
    boolean("ReplacementScaleLinearFilter", &PackOptions::replacement_scale_linear_filter),
    limit("MaxHashCacheEntries", Form::Entries, &PackOptions::max_hash_cache_entries),
    limit("MaxHashCacheVRAMUsageMB", Form::Bytes, &PackOptions::max_hash_cache_vram_usage),
    // Given in MiB like the one above, although its key lacks the suffix.
    limit("MaxReplacementCacheVRAMUsage", Form::Bytes, &PackOptions::max_replacement_cache_vram_usage),
};

// Letter case is ignored, so Yes and ON work, but blanks are not stripped here. *out changes only
// for a known word.
bool read_flag(std::string_view value, bool* out) {
    const std::string word = texpack_lower_ascii(std::string(value));
    if (word == "true" || word == "1" || word == "yes" || word == "on")
        *out = true;
    else if (word == "false" || word == "0" || word == "no" || word == "off")
        *out = false;
    else
        return false;
    return true;
}

// The message for a refused value, or null when the value was stored.
const char* apply(PackOptions& o, const OptionRow& row, std::string_view value) {
    switch (row.form) {
    case Form::U16: {
        uint16_t v = 0;
        // 65535 is accepted; 65536 overflows and is refused, not clamped.
        if (!texpack_parse_u16(value, &v, 10)) return "invalid config.yaml integer: ";
        o.*row.u16 = v;
        return nullptr;
    }
    case Form::Flag: {
        bool v = false;
        if (!read_flag(value, &v)) return "invalid config.yaml boolean: ";
        o.*row.flag = v;
        return nullptr;
    }
    case Form::Entries:
    case Form::Bytes: {
        uint32_t v = 0;
        if (!texpack_parse_u32(value, &v, 10)) return "invalid config.yaml cache limit: ";
        // Large limits are lowered without a message: 5000 entries become 4096, and 100 becomes 64
        // MiB, or 67108864 bytes. A value too big for 32 bits has already been refused.
        if (row.form == Form::Entries)
            o.*row.limit = v < 4096 ? v : 4096;
        else
            o.*row.limit = v <= 64 ? v * TEXPACK_MIB : 64 * TEXPACK_MIB;
        return nullptr;
    }
    }
    return nullptr;
}

}  // namespace

bool texpack_apply_config_option(ReplacementTreePack& pack, std::string_view key, std::string_view value) {
    for (const OptionRow& row : kOptions) {
        // Keys compare exactly, including letter case.
        if (key != row.key) continue;
        // The message names the key, never the value.
        if (const char* refusal = apply(pack.options, row, value))
            texpack_add_pack_error(pack, std::string(refusal).append(key));
        return true;
    }
    return false;
}
