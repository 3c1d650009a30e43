// Front ends: a guest code image the translator reads words from. The BIOS ROM is the
// first; PS-X EXE programs and captured overlay code plug in with the same interface.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace recomp {

class GuestImage {
public:
    virtual ~GuestImage() = default;
    // The instruction word at a guest address; false outside the image.
    virtual bool word(uint32_t addr, uint32_t* out) const = 0;
    // The file's bytes as read (fingerprints are taken over them).
    virtual const std::vector<uint8_t>& bytes() const = 0;
    // Code that runs with the load-delay rule of ROM and kernel code.
    virtual bool delayed_loads(uint32_t addr) const = 0;
    // The table key of an address of this image.
    virtual uint32_t key(uint32_t addr) const = 0;
    // The one address a piece of code is translated at when it is reached by several
    // (segment mirrors, a copy of the code elsewhere).
    virtual uint32_t canonical(uint32_t addr) const { return addr; }
    // The value a resume label of code at addr is known by in `pc`.
    virtual uint32_t resume_name(uint32_t addr) const { return addr; }
};

// A 512 KiB BIOS ROM at 0xBFC00000 (also seen at 0x9FC00000 and 0x1FC00000).
std::unique_ptr<GuestImage> load_rom_image(const std::string& path, std::string* error);
// The same from bytes already read (exactly 512 KiB; null otherwise).
std::unique_ptr<GuestImage> rom_image(std::vector<uint8_t> bytes);

// A PS-X EXE: its text at the header's load address, in KSEG0, with RAM code's rules;
// `entry` receives the header's initial pc, in KSEG0.
bool is_exe_file(const std::string& path);
std::unique_ptr<GuestImage> load_exe_image(const std::string& path, uint32_t* entry, std::string* error);

// Captured overlay code: the raw bytes of a file loaded at `base` (a RAM address).
std::unique_ptr<GuestImage> load_overlay_image(const std::string& path, uint32_t base, std::string* error);

}  // namespace recomp
