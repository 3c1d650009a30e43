/*
 * Serves the words of a BIOS ROM held in memory, whichever segment the address names. Both makers
 * insist on the exact size before building the image, and word() relies on that for its bounds.
 */
#include <cstring>
#include <fstream>
#include <iterator>

#include "image.h"

namespace recomp {

namespace {

constexpr uint32_t kRomPhys = 0x1FC00000, kRomSize = 0x80000;

class RomImage : public GuestImage {
public:
    explicit RomImage(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
    bool word(uint32_t addr, uint32_t* out) const override {
        // An address below the ROM wraps to a large offset and fails the size test. 0xBFC00180
        // gives offset 0x180, while 0x80000000 gives 0xE0400000. An aligned offset inside the
        // image has four bytes left, as the size is a multiple of 4.
        const uint32_t off = (addr & 0x1FFFFFFF) - kRomPhys;
        if ((addr & 3) || off >= bytes_.size()) return false;
        std::memcpy(out, bytes_.data() + off, 4);
        return true;
    }
    const std::vector<uint8_t>& bytes() const override { return bytes_; }
    bool delayed_loads(uint32_t) const override { return true; }
    // Without the segment bits, all mirrors of a ROM address share one key.
    uint32_t key(uint32_t addr) const override { return addr & 0x1FFFFFFF; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<GuestImage> load_rom_image(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return nullptr;
    }
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() != kRomSize) {
        *error = path + ": a BIOS image has 524288 bytes, this one " + std::to_string(b.size());
        return nullptr;
    }
    return std::make_unique<RomImage>(std::move(b));
}

std::unique_ptr<GuestImage> rom_image(std::vector<uint8_t> bytes) {
    if (bytes.size() != kRomSize) return nullptr;
    return std::make_unique<RomImage>(std::move(bytes));
}

}  // namespace recomp
