// A save state's sections as the language check reads them: the frames of each section and
// guest RAM inflated, nothing more of the blob checked.
#include <zlib.h>

#include "game/capsule/files/capsule_files.h"
#include "game/capsule/files/le_bytes.h"

namespace vantorque::capsule {

// Walks a save state's section table and unpacks single sections under a size limit.
// state_sections checks the magic and the count, then steps over 16-byte section headers and their
// payloads; inflate_section takes one section from that list and gives its plain bytes. Both clear
// their output first and fill it only on success.
bool state_sections(std::span<const uint8_t> blob, std::vector<StateSection>& sections) {
    sections.clear();
    constexpr uint32_t kMagic = 0x50535842u;
    if (blob.size() < 36 || get32(blob.data()) != kMagic) return false;
    const uint32_t count = get32(blob.data() + 28);
    if (count > 64) return false;
    size_t at = 36;
    std::vector<StateSection> out;
    while (out.size() < count && blob.size() - at >= 16) {
        const uint8_t* p = blob.data() + at;
        const uint64_t length = get64(p + 8);
        // Compared with what is left rather than added to the offset, as a huge 64-bit length
        // would wrap the sum.
        if (length > blob.size() - at - 16) break;
        out.push_back({get32(p), get32(p + 4), blob.subspan(at + 16, size_t(length))});
        at += 16 + size_t(length);
    }
    // A section that ran past the end leaves the list short, which is caught here.
    if (out.size() != count) return false;
    sections.swap(out);
    return true;
}

bool inflate_section(const StateSection& section, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    if ((section.flags & 1u) == 0) {
        if (section.payload.size() > limit) return false;
        out.assign(section.payload.begin(), section.payload.end());
        return true;
    }
    if (section.payload.size() <= 3) return false;
    const uint32_t raw = get32(section.payload.data());
    // The claimed size is held against the limit before any memory is taken for it.
    if (raw > limit) return false;
    std::vector<uint8_t> bytes(raw);
    uLongf produced = raw;
    const int rc = uncompress(bytes.data(), &produced, section.payload.data() + 4, uLong(section.payload.size() - 4));
    // A stream that inflates to fewer bytes than it claimed is refused too.
    if (rc != Z_OK || produced != raw) return false;
    out.swap(bytes);
    return true;
}

}  // namespace vantorque::capsule
