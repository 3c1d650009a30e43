// pages.bin and the guest-memory hashes: one FNV-1a mix for the whole of RAM at the start
// of every frame, and one per 4 KiB page for the first frames, so that a replay that
// drifts can tell where.
#include <cstring>

#include "game/capsule/files/capsule_files.h"
#include "game/capsule/files/le_bytes.h"

namespace vantorque::capsule {
namespace {

// Hashes memory eight bytes at a time, as a whole or page by page, and stores lists of page hashes
// in a file of fixed-width entries. Each hash starts from the same basis, so a page's value
// depends on its own bytes alone and two lists can be compared index by index.
inline uint64_t mix_word(uint64_t h, uint64_t w) {
    h = (h ^ w) * kFnvPrime;
    return h ^ (h >> 29);
}

}  // namespace

uint64_t ram_hash(const uint8_t* ram) {
    uint64_t h = kFnvBasis;
    // The buffer must hold kHashedRam bytes, as no length is passed in.
    for (size_t i = 0; i < kHashedRam; i += 8) h = mix_word(h, get64(ram + i));
    return h;
}

PageHashes page_hashes(const uint8_t* bytes, size_t length) {
    PageHashes out;
    // Rounded up, because a last partial page gets a hash of its own.
    out.reserve((length + kPageSize - 1) / kPageSize);
    for (size_t start = 0; start < length; start += kPageSize) {
        const size_t end = std::min(length, start + kPageSize);
        uint64_t h = kFnvBasis;
        size_t i = start;
        for (; i + 8 <= end; i += 8) h = mix_word(h, get64(bytes + i));
        // The last bytes of a length that is no multiple of 8 are mixed singly, without reading
        // past the end.
        for (; i < end; ++i) h = (h ^ bytes[i]) * kFnvPrime;
        out.push_back(h);
    }
    return out;
}

std::vector<size_t> differing_pages(const PageHashes& a, const PageHashes& b) {
    std::vector<size_t> out;
    // Runs over the longer list, so a page that only one side has counts as differing.
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.push_back(i);
    return out;
}

std::vector<uint8_t> encode_pages(const std::vector<PageHashes>& entries) {
    // The first entry sets the width for all: shorter ones are padded with 0, longer ones cut.
    const size_t per = entries.empty() ? 0 : entries.front().size();
    static constexpr char kMagic[] = "VPAGES01";
    std::vector<uint8_t> out(kMagic, kMagic + 8);
    put32(out, uint32_t(entries.size()));
    put32(out, uint32_t(per));
    for (const PageHashes& e : entries)
        for (size_t i = 0; i < per; ++i) put64(out, i < e.size() ? e[i] : 0);
    return out;
}

bool decode_pages(std::span<const uint8_t> bytes, size_t hashes_per_entry, std::vector<PageHashes>& entries) {
    entries.clear();
    if (bytes.size() <= 15 || std::memcmp(bytes.data(), "VPAGES01", 8) != 0) return false;
    const uint64_t e = get32(bytes.data() + 8), h = get32(bytes.data() + 12);
    // With a width of 0 the size would put no bound on the entry count, so the count has its own
    // cap. Two entries of three hashes need 16 + 2 * 3 * 8 = 64 bytes.
    if (e > kMaxPageEntries || h != hashes_per_entry || bytes.size() != 16 + e * h * 8) return false;
    std::vector<PageHashes> out(static_cast<size_t>(e));
    for (size_t i = 0; i < e; ++i) {
        out[i].resize(size_t(h));
        for (size_t k = 0; k < h; ++k) out[i][k] = get64(bytes.data() + 16 + (i * h + k) * 8);
    }
    entries.swap(out);
    return true;
}

}  // namespace vantorque::capsule
