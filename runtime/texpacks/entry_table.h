/* The replacement images a tree pack knows, one entry per canonical name, in the order
 * they were added (the scan's files first, then config.yaml's aliases), with the indexes
 * through which an upload or a texture page finds its candidates. */
#ifndef MORVELANT_TEXPACKS_ENTRY_TABLE_H
#define MORVELANT_TEXPACKS_ENTRY_TABLE_H
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "texpacks/texture_key.h"

struct ReplacementTreePack;

constexpr size_t TEXPACK_MAX_ENTRIES = 262144;

struct ReplacementEntry {
    TextureKey key;
    std::string path;       // UTF-8
    uint8_t ambiguous = 0;  // a later file offered the same canonical name
};

using TexpackIndexList = std::vector<uint32_t>;  // entry indices in insertion order

/* The page entries of one mode that share a rectangle (texels). */
struct TexpackPageRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    std::unordered_map<uint64_t, TexpackIndexList> by_texel_hash;
};

struct ReplacementEntryTable {
    std::vector<ReplacementEntry> entries;  // an entry's index never changes
    std::unordered_map<std::string, uint32_t> by_name;
    std::unordered_map<uint64_t, TexpackIndexList> uploads[TEXPACK_MODE_COUNT];  // by texel hash
    std::unordered_map<uint64_t, TexpackPageRect> pages[TEXPACK_MODE_COUNT];     // by packed rectangle
    uint64_t ambiguous_count = 0;
};

/* x in the top 16 bits, then y, width, and height in the low 16 bits. */
uint64_t texpack_page_rect_key(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

/* Adds an entry, or marks the entry of the same canonical name ambiguous (the first one
 * wins; the path is dropped). Throws std::runtime_error "texture replacement entry limit
 * (262144) exceeded" for a new name when the table is full, changing nothing. False,
 * changing nothing, for a key that has no canonical name. */
bool texpack_add_entry(ReplacementTreePack& pack, const TextureKey& key, const std::filesystem::path& path);

std::optional<uint32_t> texpack_find_entry(const ReplacementTreePack& pack, std::string_view canonical_name);
/* Null when no entry matches. */
const TexpackIndexList* texpack_find_upload_entries(const ReplacementTreePack& pack, uint8_t mode, uint64_t texel_hash);
const TexpackIndexList* texpack_find_page_entries(const ReplacementTreePack& pack, uint8_t mode, uint32_t x, uint32_t y,
                                                  uint32_t width, uint32_t height, uint64_t texel_hash);

#endif
