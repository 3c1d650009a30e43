// The BIOS kernel: the part of the ROM image that the reset code copies into low RAM
// and that runs there. Its window is found from the copy loop (or given), and a view
// of the image lets the translator read the kernel at its RAM addresses.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "discover.h"
#include "image.h"

namespace recomp {

constexpr uint32_t kRomPhysBase = 0x1FC00000, kRomBytes = 0x80000;
// Stores below this physical RAM address are the ones the runtime's kernel check sees.
constexpr uint32_t kKernelAreaEnd = 0x10000;

struct KernelLayout {
    uint32_t rom_offset = 0;      // of the kernel's copy inside the image
    uint32_t ram_lo = 0, ram_hi = 0;  // physical RAM window, end exclusive
    // Physical ranges a game may legitimately patch, sorted and disjoint.
    std::vector<std::pair<uint32_t, uint32_t>> patches;

    bool present() const { return ram_hi > ram_lo; }
    bool in_window(uint32_t phys) const { return phys - ram_lo < ram_hi - ram_lo; }
    bool in_patch(uint32_t phys) const;
};

// "" when the window can be a kernel of this image, else why not.
std::string kernel_window_fault(const KernelLayout& k);

// The image as the BIOS runs it: ROM code at its canonical KSEG1 addresses and the
// kernel at its physical RAM addresses, read from the kernel's copy in the image.
// Bytes inside patch ranges are not known at build time: they read as a word no
// translation accepts, so native code leaves to the interpreter there.
class BiosView : public GuestImage {
public:
    explicit BiosView(const GuestImage& rom, KernelLayout kernel = {});
    bool word(uint32_t addr, uint32_t* out) const override;
    const std::vector<uint8_t>& bytes() const override { return rom_.bytes(); }
    bool delayed_loads(uint32_t) const override { return true; }
    uint32_t key(uint32_t addr) const override { return addr & 0x1FFFFFFF; }
    uint32_t canonical(uint32_t addr) const override;
    uint32_t resume_name(uint32_t addr) const override;
    const KernelLayout& kernel() const { return kernel_; }

private:
    const GuestImage& rom_;
    KernelLayout kernel_;
};

// The word a patch range reads as.
constexpr uint32_t kUnknownWord = 0xFFFFFFFFu;

// The kernel copy of the image's reset code: a word-copy loop
//     loop: lw v, 0(src); addiu src, src, 4; addiu dst, dst, 4; bne dst, end, loop; sw v, -4(dst)
// (its instructions in any order that copies the same words) whose src, dst and end
// the straight-line code before it fixes, copying from the image into the kernel
// area. Found in none or in more than one form: no kernel (`why` says which).
bool find_kernel_copy(const GuestImage& image, const Program& program, KernelLayout* out, std::string* why);

}  // namespace recomp
