// The BIOS images a module can be built for, and the identity of an image file.
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "core/bios/bios_module.h"
#include "core/hash/checksum.h"

namespace {

// CRC and size together identify an image. The stem names the cached file and is passed to the
// builder; the label is what bios_profile_label returns.
const bios_profile shipped[] = {
    {"SCPH1001", "SCPH-1001", 0x37157331u, BIOS_PROFILE_IMAGE_SIZE},
    {"SCPH5500", "SCPH-5500", 0xFF3EEB8Cu, BIOS_PROFILE_IMAGE_SIZE},
    {"SCPH5501", "SCPH-5501", 0x8D8CB7E4u, BIOS_PROFILE_IMAGE_SIZE},
    {"SCPH5552", "SCPH-5552", 0xD786F0B9u, BIOS_PROFILE_IMAGE_SIZE},
};

// A copy of the caller's struct, but its stem and label are still the caller's pointers and must
// outlive their use here.
bios_profile extra;
bool has_extra = false;

}  // namespace

extern "C" {

const bios_profile* bios_profile_find(uint32_t crc, uint32_t size) {
    // Shipped profiles are searched first, so an extra one with the same CRC and size never
    // replaces them.
    for (const bios_profile& p : shipped)
        if (p.crc32 == crc && p.size == size) return &p;
    if (has_extra && extra.crc32 == crc && extra.size == size) return &extra;
    return nullptr;
}

const char* bios_profile_label(uint32_t crc, uint32_t size) {
    const bios_profile* p = bios_profile_find(crc, size);
    return p ? p->label : nullptr;
}

void bios_profile_set_extra(const bios_profile* profile) {
    has_extra = profile != nullptr;
    if (profile) extra = *profile;
}

int32_t bios_file_identity(const char* path, uint32_t* crc_out, uint32_t* size_out) {
    if (!path) return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    struct stat st {};
    // fstat looks at the file already open, so the checks apply to the very file that is read. A
    // size of exactly 8 MiB still passes.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        uint64_t(st.st_size) > BIOS_FILE_IDENTITY_MAX) {
        std::fclose(f);
        return 0;
    }
    std::vector<uint8_t> bytes(size_t(st.st_size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    // Trying for one byte past the expected end reveals a file that grew; a short count reveals
    // one that shrank.
    const bool more = std::fgetc(f) != EOF;
    std::fclose(f);
    // A file that changed size while it was read is not one image.
    if (got != bytes.size() || more) return 0;
    // Either output may be null, and both are written only on success.
    if (crc_out) *crc_out = crc32(bytes.data(), bytes.size());
    if (size_out) *size_out = uint32_t(bytes.size());
    return 1;
}

}  // extern "C"
