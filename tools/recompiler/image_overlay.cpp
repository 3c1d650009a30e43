/*
 * Serves a raw file as code starting at a given base address. load_overlay_image checks the base
 * and size once, and word() then needs only an alignment and range test. The base keeps its
 * segment, so a lookup through another mirror fails.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "image.h"

namespace recomp {

namespace {

// Captured overlay code: the file's bytes at their guest address, RAM code's rules.
class OverlayImage : public GuestImage {
public:
    OverlayImage(std::vector<uint8_t> bytes, uint32_t base) : bytes_(std::move(bytes)), base_(base) {}
    bool word(uint32_t addr, uint32_t* out) const override {
        // In 64 bits the end test cannot wrap. Trailing bytes that do not fill a word are never
        // returned.
        const uint64_t off = uint64_t(addr) - base_;
        if ((addr & 3) || addr < base_ || off + 4 > bytes_.size()) return false;
        std::memcpy(out, bytes_.data() + off, 4);
        return true;
    }
    const std::vector<uint8_t>& bytes() const override { return bytes_; }
    bool delayed_loads(uint32_t) const override { return false; }
    uint32_t key(uint32_t addr) const override { return addr; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t base_;
};

}  // namespace

std::unique_ptr<GuestImage> load_overlay_image(const std::string& path, uint32_t base, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The physical end may reach 0x800000 but not pass it: at base 0x80100000 a file of 0x700000
    // bytes is accepted, one byte more is refused.
    if ((base & 3) || bytes.empty() || (base & 0x1FFFFFFFu) + bytes.size() > 0x800000u) {
        *error = path + ": an overlay image is word-aligned RAM code";
        return nullptr;
    }
    return std::make_unique<OverlayImage>(std::move(bytes), base);
}

}  // namespace recomp
