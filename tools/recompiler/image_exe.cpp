/*
 * Serves the words of a PS-X EXE from a buffer holding its header followed by its text.
 * load_exe_image builds that buffer and moves the load address and entry into KSEG0; word() then
 * maps a KSEG0 address to a buffer offset past the header.
 */
#include <cstdio>
#include <cstring>

#include "config/psx_exe.h"
#include "image.h"

namespace recomp {

namespace {

constexpr uint32_t kKseg0 = 0x80000000u, kPhysMask = 0x1FFFFFFFu;

// The text as the console places it: at the load address, seen through KSEG0 (the
// segment game code runs in and the game tables name it by).
class ExeImage : public GuestImage {
public:
    ExeImage(std::vector<uint8_t> file, uint32_t load_phys) : file_(std::move(file)), base_(kKseg0 | load_phys) {}
    bool word(uint32_t addr, uint32_t* out) const override {
        // The sum is 64-bit so that adding the header size cannot wrap. The load address itself
        // maps to the first byte after the header.
        const uint64_t off = uint64_t(addr - base_) + PSX_EXE_HEADER_SIZE;
        // Only KSEG0 is accepted: with text at 0x80010000, both 0x00010000 and 0xA0010000 return
        // false.
        if ((addr & 3) || (addr & ~kPhysMask) != kKseg0 || addr < base_ || off + 4 > file_.size()) return false;
        std::memcpy(out, file_.data() + off, 4);
        return true;
    }
    const std::vector<uint8_t>& bytes() const override { return file_; }
    bool delayed_loads(uint32_t) const override { return false; }  // RAM code: loads land at once
    uint32_t key(uint32_t addr) const override { return addr; }

private:
    std::vector<uint8_t> file_;
    uint32_t base_;
};

}  // namespace

bool is_exe_file(const std::string& path) {
    char magic[8] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // A file shorter than 8 bytes is no EXE; the comparison leaves out the literal's terminator.
    const bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, "PS-X EXE", 8) == 0;
    std::fclose(f);
    return ok;
}

std::unique_ptr<GuestImage> load_exe_image(const std::string& path, uint32_t* entry, std::string* error) {
    std::string message;
    const psx_exe_image exe = psx_exe_from_file(path, message);
    if (!exe.valid) {
        *error = path + ": " + message;
        return nullptr;
    }
    const std::span<const uint8_t, PSX_EXE_HEADER_SIZE> header(exe.header);
    // Dropping the segment bits first makes 0x00010000 and 0xA0010000 both end up at 0x80010000.
    const uint32_t load = psx_exe_word(header, PSX_EXE_OFF_LOAD) & kPhysMask;
    *entry = kKseg0 | (psx_exe_word(header, PSX_EXE_OFF_ENTRY) & kPhysMask);
    // The header stays in front of the text because word() counts it in its offsets and bytes()
    // returns both.
    std::vector<uint8_t> file(exe.header.begin(), exe.header.end());
    file.insert(file.end(), exe.text.begin(), exe.text.end());
    return std::make_unique<ExeImage>(std::move(file), load);
}

}  // namespace recomp
