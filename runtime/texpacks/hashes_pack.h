/* A texture pack of the Hashes.ini layout: a folder of PNG files named
 * "<crc>-<variant>.png", both numbers hexadecimal, beside an index file Hashes.ini. The
 * first number is the CRC-32 of a game upload's texels; the pack also tracks which
 * upload each VRAM texel still shows (upload_tracking.h) and keeps the images its
 * preload decoded (preload.h). */
#ifndef MORVELANT_TEXPACKS_HASHES_PACK_H
#define MORVELANT_TEXPACKS_HASHES_PACK_H
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "texpacks/image_cache.h"
#include "texpacks/upload_tracking.h"

/* The second number of a "<crc>-index" name. */
constexpr uint32_t TEXPACK_INDEX_VARIANT = 0xFFFFFFFFu;

struct HashesPackEntry {
    uint32_t first = 0;
    uint32_t second = 0;
    std::string path;         // normalised, in the file system's narrow encoding
    std::string index_value;  // Hashes.ini's value for the same key; nothing reads it yet
    bool ambiguous = false;   // a later file gave the same key
};

/* Hashes.ini's values by entry key. */
using HashesIndex = std::unordered_map<uint64_t, std::string>;

struct HashesPack {
    std::string root;             // absolute, normalised
    std::string replacement_dir;  // normalised
    std::unordered_map<uint64_t, HashesPackEntry> entries;
    std::unordered_set<uint32_t> pack_hashes;  // the entries' first numbers
    uint32_t fingerprint = 0;                  // never 0 once loaded
    uint64_t numeric_png_count = 0;            // every numeric PNG seen, duplicates included
    uint64_t ambiguous_count = 0;              // keys given by more than one file
    uint64_t index_entry_count = 0;            // keys read from Hashes.ini
    UploadTracking tracking;
    std::mutex image_lock;  // guards `images`
    ImageCache images;
    uint64_t image_limit = 0x4000000;  // RGBA bytes of one decoded image
};

/* All zero for a missing pack; the texts point into the pack. */
struct HashesPackInfo {
    const char* root;
    const char* replacement_dir;
    uint64_t numeric_png_count;
    uint64_t usable_entries;  // entries less the ambiguous ones
    uint64_t ambiguous_count;
    uint64_t index_entry_count;
};

/* First number in the upper 32 bits. */
inline uint64_t texpack_hashes_key(uint32_t first, uint32_t second) { return uint64_t(first) << 32 | second; }

/* The root is `root` when not empty, else MORVELANT_HD_TEXTURE_ROOT. 1 with *out_pack set
 * to a new pack; 0 with *out_pack null and one message in `error` (snprintf semantics;
 * nothing is written for a null buffer or size 0). Never throws. */
int texpack_load_hashes_pack(const char* root, HashesPack** out_pack, char* error, size_t error_size);
void texpack_free_hashes_pack(HashesPack* pack);
void texpack_hashes_pack_info(const HashesPack* pack, HashesPackInfo* info);
int texpack_hashes_pack_contains(const HashesPack* pack, uint32_t hash);
uint32_t texpack_hashes_pack_fingerprint(const HashesPack* pack);

/* "<1-8 hex digits>-<1-8 hex digits or 'index' in any case>", nothing around it. The
 * outputs are written only on success. */
bool texpack_parse_numeric_stem(std::string_view text, uint32_t* first, uint32_t* second);
/* Adds the file's "key = value" lines to `table` (the last of a key wins). A file that
 * cannot be read adds nothing; a null table does nothing. */
void texpack_parse_hashes_ini(const std::filesystem::path& path, HashesIndex* table);

#endif
