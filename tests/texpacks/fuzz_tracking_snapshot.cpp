// Fuzz entry of the tracking snapshot reader: any bytes restored into a pack that tracks
// one upload already. Check and restore agree; a refused snapshot leaves the pack as it
// was; an accepted one saves back byte for byte, and its uploads are indexed, so that one
// write over all of VRAM leaves none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "texpacks/hashes_pack.h"
#include "texpacks/tracking_snapshot.h"

namespace {

bool saves_as(const HashesPack& pack, const uint8_t* data, size_t size) {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    if (!texpack_save_tracking(&pack, &bytes, &length)) return false;
    const bool same = length == size && std::equal(bytes, bytes + length, data);
    std::free(bytes);
    return same;
}

}  // namespace

bool fuzz_tracking_snapshot(const uint8_t* data, size_t size) {
    const int valid = texpack_check_tracking(data, size);
    auto pack = std::make_unique<HashesPack>();
    const uint16_t texels[4] = {1, 2, 3, 4};
    texpack_track_upload(pack.get(), 1023, 511, 2, 2, texels, 4, nullptr);
    uint8_t* before = nullptr;
    size_t before_size = 0;
    if (!texpack_save_tracking(pack.get(), &before, &before_size)) return false;
    const std::vector<uint8_t> old(before, before + before_size);
    std::free(before);
    if (texpack_restore_tracking(pack.get(), data, size) != valid) return false;
    if (!valid) return saves_as(*pack, old.data(), old.size());
    if (!saves_as(*pack, data, size)) return false;
    texpack_track_vram_write(pack.get(), 0, 0, 1024, 512);
    return pack->tracking.uploads.empty() && pack->tracking.rect_count == 0 &&
           texpack_restore_tracking(nullptr, data, size) == 1;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_tracking_snapshot(data, size)) __builtin_trap();
    return 0;
}
#endif
