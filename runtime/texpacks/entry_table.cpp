/*
 * Stores replacement images once per canonical name and indexes them for lookup by upload or by
 * page rectangle. texpack_add_entry appends to `entries` and files the new position under the name
 * and in one of the two per-mode indexes, chosen by the key's kind. The finders only follow those
 * indexes and return positions, so entries must not be reordered or removed.
 */
#include "texpacks/entry_table.h"

#include <stdexcept>

#include "texpacks/pack_paths.h"
#include "texpacks/tree_pack.h"

// For x 1, y 2, width 3, height 4 the key is 0x0001000200030004. Each field keeps its low 16 bits,
// so rectangles stay distinct only for values below 65536.
uint64_t texpack_page_rect_key(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return uint64_t(x & 0xFFFF) << 48 | uint64_t(y & 0xFFFF) << 32 | uint64_t(width & 0xFFFF) << 16 | (height & 0xFFFF);
}

bool texpack_add_entry(ReplacementTreePack& pack, const TextureKey& key, const std::filesystem::path& path) {
    std::string name = texpack_dump_name(key);
    if (name.empty()) return false;
    ReplacementEntryTable& t = pack.table;
    if (const auto known = t.by_name.find(name); known != t.by_name.end()) {
        ReplacementEntry& first = t.entries[known->second];
        // Counts names, not files: three files of one name add 1. Later files enter no index, so
        // lookups see only the first, and this happens even when the table is full.
        if (!first.ambiguous) ++t.ambiguous_count;
        first.ambiguous = 1;
        return true;
    }
    if (t.entries.size() >= TEXPACK_MAX_ENTRIES)
        throw std::runtime_error("texture replacement entry limit (262144) exceeded");
    // Converted before the table is touched, so a path that fails to convert leaves no half-made
    // entry.
    std::string utf8 = texpack_utf8(path);
    const uint32_t index = uint32_t(t.entries.size());
    t.by_name.emplace(std::move(name), index);
    if (key.kind == TEXPACK_KIND_PAGE) {
        auto [at, fresh] = t.pages[key.mode].try_emplace(texpack_page_rect_key(key.x, key.y, key.width, key.height));
        // Only a new rectangle is filled in; doing it again would wipe the texel hashes already
        // listed under it.
        if (fresh) at->second = TexpackPageRect{key.x, key.y, key.width, key.height, {}};
        at->second.by_texel_hash[key.texel_hash].push_back(index);
    } else {
        t.uploads[key.mode][key.texel_hash].push_back(index);
    }
    t.entries.push_back(ReplacementEntry{key, std::move(utf8), 0});
    return true;
}

std::optional<uint32_t> texpack_find_entry(const ReplacementTreePack& pack, std::string_view canonical_name) {
    const auto it = pack.table.by_name.find(std::string(canonical_name));
    if (it == pack.table.by_name.end()) return std::nullopt;
    return it->second;
}

const TexpackIndexList* texpack_find_upload_entries(const ReplacementTreePack& pack, uint8_t mode,
                                                    uint64_t texel_hash) {
    if (mode >= TEXPACK_MODE_COUNT) return nullptr;
    const auto& index = pack.table.uploads[mode];
    // Only mode and texel hash are compared, and ambiguous entries are not filtered out. The
    // result points into the table and is not a copy.
    const auto it = index.find(texel_hash);
    return it == index.end() ? nullptr : &it->second;
}

const TexpackIndexList* texpack_find_page_entries(const ReplacementTreePack& pack, uint8_t mode, uint32_t x, uint32_t y,
                                                  uint32_t width, uint32_t height, uint64_t texel_hash) {
    if (mode >= TEXPACK_MODE_COUNT) return nullptr;
    const auto& pages = pack.table.pages[mode];
    const auto rect = pages.find(texpack_page_rect_key(x, y, width, height));
    // A page must match its rectangle exactly before its texel hash is looked at; an overlapping
    // or larger rectangle finds nothing.
    if (rect == pages.end()) return nullptr;
    const auto it = rect->second.by_texel_hash.find(texel_hash);
    return it == rect->second.by_texel_hash.end() ? nullptr : &it->second;
}
