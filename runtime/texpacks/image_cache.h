/* The decoded replacement images a pack keeps, by the layout's image key: the entry
 * number plus one for a tree pack, the entry key for a Hashes.ini pack. The pack's cache
 * lock guards it. */
#ifndef MORVELANT_TEXPACKS_IMAGE_CACHE_H
#define MORVELANT_TEXPACKS_IMAGE_CACHE_H
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "texpacks/rgba_image.h"

enum : uint8_t { TEXPACK_CACHED_DECODED = 2 };

struct CachedImage {
    uint8_t state = 0;  // 0, 1 or decoded
    std::string path;
    std::shared_ptr<const texpack::Image> image;
    uint64_t bytes = 0;  // of the decoded pixels
    uint64_t sequence = 0;
    bool ready = false;
};

struct ImageCache {
    std::unordered_map<uint64_t, CachedImage> records;
    uint64_t sequence = 0;       // raised by one per installed image
    int64_t replaced_bytes = 0;  // lowered by the size of every image an install replaced
};

#endif
