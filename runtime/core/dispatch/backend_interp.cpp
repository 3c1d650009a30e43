// The interpreted backend: the same dispatcher loop over an empty table, so every PC
// goes to the interpreter. Its descriptor is made from the loaded image.
#include <cstdio>

#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/hash/checksum.h"

namespace {

struct InterpBackend {
    bios_descriptor desc;
    char sha256_hex[65];
};

InterpBackend make_initial() {
    InterpBackend b{};
    b.desc.image_id = "interpreted";
    b.desc.image_ready = 1;
    return b;
}

InterpBackend I = make_initial();

const bios_backend interp = {&I.desc, bios_call, bios_call_until, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

extern "C" {

const bios_backend* bios_interp_backend(void) { return &interp; }

void bios_interp_backend_describe(const uint8_t* image, uint32_t size) {
    bios_descriptor& d = I.desc;
    d = bios_descriptor{};
    d.image_id = "interpreted";
    d.image_ready = 1;
    d.size = size;
    if (image && size) {
        d.crc32 = crc32(image, size);
        uint32_t sum = 0;
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            sum += uint32_t(image[i]) | uint32_t(image[i + 1]) << 8 | uint32_t(image[i + 2]) << 16 |
                   uint32_t(image[i + 3]) << 24;
        d.image_wordsum = sum;
        uint8_t digest[32];
        sha256(image, size, digest);
        for (int i = 0; i < 32; ++i) std::snprintf(I.sha256_hex + 2 * i, 3, "%02x", digest[i]);
        d.sha256 = I.sha256_hex;
    }
    if (bios_backend_selected() == &interp) bios_backend_select(&interp);
}

}  // extern "C"
