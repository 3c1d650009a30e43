// The residency blob a save state keeps beside its slot: "PHDR", version 2, the VRAM's
// CRC-32, the Hashes.ini pack's fingerprint, then the pack's tracking snapshot (HDT1).
#include <cstdlib>
#include <cstring>

#include "texpacks/session/session_state.h"
#include "texpacks/tracking_snapshot.h"
#include "texpacks/upload_tracking.h"

namespace {

// Written low byte first, so the blob begins with the letters P, H, D, R in that order.
constexpr uint32_t kMagic = 0x52444850;  // "PHDR"
constexpr uint32_t kVersion = 2;
// Four 32-bit words at offsets 0, 4, 8 and 12; the snapshot follows at 16.
constexpr size_t kHeader = 16;
constexpr size_t kVramTexels = size_t(TEXPACK_VRAM_WIDTH) * TEXPACK_VRAM_HEIGHT;

// Shifting out the bytes keeps the blob the same on machines of either byte order: 2 becomes 02 00
// 00 00.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Null unless there is a session with a Hashes.ini pack and the VRAM pointer is set, so callers
// may use all three after a non-null result.
const HashesPack* residency_pack() {
    const texpack::Session* s = texpack::current_session();
    return s && s->hashes && texpack::session_vram() ? s->hashes : nullptr;
}

}  // namespace

extern "C" {

int texpack_save_residency(uint8_t** blob, size_t* size) {
    // Cleared first, so that every failure leaves the caller with null and 0.
    if (blob) *blob = nullptr;
    if (size) *size = 0;
    const HashesPack* pack = residency_pack();
    if (!blob || !size || !pack) return 0;
    uint8_t* snapshot = nullptr;
    size_t snapshot_size = 0;
    if (!texpack_save_tracking(pack, &snapshot, &snapshot_size)) return 0;
    // On success this buffer goes to the caller, who has to free it; the snapshot is only an
    // intermediate and is freed below either way.
    auto* out = static_cast<uint8_t*>(std::malloc(kHeader + snapshot_size));
    if (out) {
        put32(out, kMagic);
        put32(out + 4, kVersion);
        put32(out + 8, texpack_texel_crc32(texpack::session_vram(), kVramTexels));
        put32(out + 12, texpack_hashes_pack_fingerprint(pack));
        std::memcpy(out + kHeader, snapshot, snapshot_size);
        *blob = out;
        *size = kHeader + snapshot_size;
    }
    std::free(snapshot);
    return out != nullptr;
}

int texpack_load_residency(const uint8_t* blob, size_t size) {
    // The header reads below go up to byte 15, so a shorter blob is turned away first.
    if (!blob || size < kHeader) return 0;
    const texpack::Session* s = texpack::current_session();
    if (!residency_pack()) return 0;
    if (get32(blob) != kMagic || get32(blob + 4) != kVersion) return 0;
    if (get32(blob + 12) != texpack_hashes_pack_fingerprint(s->hashes)) return 0;
    // Tracking describes what lies in VRAM, so it is taken back only over the same texels. This
    // check comes after the header comparisons because it runs over the whole VRAM.
    if (get32(blob + 8) != texpack_texel_crc32(texpack::session_vram(), kVramTexels)) return 0;
    const uint8_t* snapshot = blob + kHeader;
    try {
        // The snapshot has to pass the check before the restore is allowed to touch the pack.
        if (!texpack_check_tracking(snapshot, size - kHeader)) return 0;
        return texpack_restore_tracking(s->hashes, snapshot, size - kHeader);
    } catch (...) {
        return 0;
    }
}

int texpack_capture_residency(uint8_t** blob, size_t* size) { return texpack_save_residency(blob, size); }
int texpack_restore_residency(const uint8_t* blob, size_t size) { return texpack_load_residency(blob, size); }

}  // extern "C"
