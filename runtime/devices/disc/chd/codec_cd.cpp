// The CD forms: each hunk holds whole 2,448-byte frames, stored as the frames' 2,352 sector
// bytes, compressed together, followed by their 96-byte subcodes, compressed apart.
// "cdzl", "cdlz" and "cdzs" start with a bitmap of the frames whose sync and ECC were left
// out (to be rebuilt) and the length of the sector part; "cdfl" holds the sectors as FLAC
// (big-endian samples) and its subcode starts where the FLAC frames end.
#include <cstring>
#include <vector>

#include "devices/disc/cd_ecc.h"
#include "devices/disc/chd/chd_codec.h"
#include "devices/disc/chd/chd_format.h"

namespace chd {
namespace {

constexpr uint32_t kFrameBytes = 2448;
constexpr uint32_t kSectorBytes = 2352;
constexpr uint32_t kSubcodeBytes = kFrameBytes - kSectorBytes;
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool is_zstd_frame(const uint8_t* p, uint32_t bytes) {
    return bytes >= 4 && p[0] == 0x28 && p[1] == 0xB5 && p[2] == 0x2F && p[3] == 0xFD;
}

// Sectors and subcodes, as decompressed apart, interleaved into frames; the flagged frames
// get their sync and parity back.
void reassemble(const uint8_t* parts, uint32_t frames, const uint8_t* ecc_flags, uint8_t* dst) {
    const uint8_t* subcodes = parts + size_t(frames) * kSectorBytes;
    for (uint32_t f = 0; f < frames; ++f) {
        uint8_t* frame = dst + size_t(f) * kFrameBytes;
        std::memcpy(frame, parts + size_t(f) * kSectorBytes, kSectorBytes);
        std::memcpy(frame + kSectorBytes, subcodes + size_t(f) * kSubcodeBytes, kSubcodeBytes);
        if (ecc_flags && (ecc_flags[f / 8] >> (f % 8)) & 1) {
            std::memcpy(frame, kSync, sizeof kSync);
            cd_ecc::generate_for_mode(frame);
        }
    }
}

class CdCodec final : public Codec {
public:
    CdCodec(uint32_t tag, uint32_t hunk_bytes)
        : base_(tag == kCodecCdZlib   ? make_zlib_codec()
                : tag == kCodecCdLzma ? make_lzma_codec(hunk_bytes)
                                      : make_zstd_codec()),
          subcode_(make_zlib_codec()),
          zstd_subcode_(tag == kCodecCdZstd ? make_zstd_codec() : nullptr),
          parts_(hunk_bytes) {}

    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        if (size == 0 || size % kFrameBytes != 0 || size > parts_.size()) return false;
        const uint32_t frames = size / kFrameBytes;
        const uint32_t ecc_bytes = (frames + 7) / 8;
        const uint32_t length_bytes = size < 65536 ? 2 : 3;
        const uint32_t header = ecc_bytes + length_bytes;
        if (src_bytes < header) return false;
        const uint8_t* l = src + ecc_bytes;
        const uint32_t base = length_bytes == 2 ? be16(l) : be24(l);
        if (base > src_bytes - header) return false;
        const uint8_t* sub = src + header + base;
        const uint32_t sub_bytes = src_bytes - header - base;
        // A zstd subcode where the writer used it; the others deflate theirs.
        Codec& subcode = zstd_subcode_ && is_zstd_frame(sub, sub_bytes) ? *zstd_subcode_ : *subcode_;
        if (!base_->decompress(src + header, base, parts_.data(), frames * kSectorBytes) ||
            !subcode.decompress(sub, sub_bytes, parts_.data() + size_t(frames) * kSectorBytes, frames * kSubcodeBytes))
            return false;
        reassemble(parts_.data(), frames, src, dst);
        return true;
    }

private:
    std::unique_ptr<Codec> base_, subcode_, zstd_subcode_;
    std::vector<uint8_t> parts_;
};

class CdFlacCodec final : public Codec {
public:
    explicit CdFlacCodec(uint32_t hunk_bytes) : subcode_(make_zlib_codec()), parts_(hunk_bytes) {}

    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        if (size == 0 || size % kFrameBytes != 0 || size > parts_.size()) return false;
        const uint32_t frames = size / kFrameBytes;
        const uint32_t samples = frames * kSectorBytes / 4;
        uint32_t block = samples;
        while (block > kSectorBytes) block /= 2;
        uint32_t used = 0;
        if (!flac_.decode(src, src_bytes, block, parts_.data(), samples, true, &used)) return false;
        if (!subcode_->decompress(src + used, src_bytes - used, parts_.data() + size_t(frames) * kSectorBytes,
                                  frames * kSubcodeBytes))
            return false;
        reassemble(parts_.data(), frames, nullptr, dst);
        return true;
    }

private:
    FlacFrames flac_;
    std::unique_ptr<Codec> subcode_;
    std::vector<uint8_t> parts_;
};

}  // namespace

std::unique_ptr<Codec> make_cd_codec(uint32_t tag, uint32_t hunk_bytes) {
    return std::make_unique<CdCodec>(tag, hunk_bytes);
}
std::unique_ptr<Codec> make_cd_flac_codec(uint32_t hunk_bytes) { return std::make_unique<CdFlacCodec>(hunk_bytes); }

}  // namespace chd
