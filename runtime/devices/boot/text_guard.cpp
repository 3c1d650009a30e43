/* Arming the text image guard from a local executable or the disc's boot executable. */
#include "devices/boot/text_guard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "devices/disc/iso9660.h"

namespace fs = std::filesystem;

namespace {

// Gives the memory bus a reference copy of the executable's text. arm_text_image_guard turns the
// load address into a physical one and tries the local file, then the disc's boot executable.
// Either source cuts the text out behind the 2048-byte header and passes it to hand_over, which
// owns the one copy the bus reads.
constexpr uint32_t kHeader = 2048;
constexpr size_t kBootNameMax = 65;
// No executable text is larger than the guest's RAM window; a bigger recorded size is
// not read.
constexpr uint64_t kExeMax = kHeader + (8u << 20);

// Built byte by byte, so neither the alignment of the header field nor the host's byte order
// matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The copy the memory bus reads; the one it replaces is freed once the bus has the new one.
uint8_t* held_copy = nullptr;

// Hands a copy of bytes to the memory bus, which reads it until the guard is armed again.
void hand_over(uint32_t physical, const uint8_t* bytes, uint32_t length) {
    if (!length || physical >= mem_ram_size()) return;  // the bus would not take it
    auto* copy = static_cast<uint8_t*>(std::malloc(length));
    if (!copy) return;
    // The callers' buffers die when they return, while the bus goes on reading, so it needs a copy
    // of its own.
    std::memcpy(copy, bytes, length);
    mem_set_reference_image(physical, copy, length);
    std::free(held_copy);
    held_copy = copy;
}

// The text is taken from right behind the header, so load stands for the address of the first
// payload byte. load itself is only logged; the bus gets physical.
bool arm_from_local(const std::string& program, uint32_t load, uint32_t text_size, uint32_t physical) {
    if (program.empty()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(program, ec)) return false;
    std::ifstream in(program, std::ios::binary);
    if (!in) return false;
    const uint64_t size = fs::file_size(program, ec);
    // This test also keeps size - kHeader below from wrapping round.
    if (ec || size <= kHeader) return false;
    // With text_size 0, a file of 0x10800 bytes gives 0x10000 bytes of text. A text_size beyond
    // the end of the file is refused, and the disc gets its turn.
    const uint64_t length = text_size ? text_size : size - kHeader;
    if (length == 0 || length > size - kHeader || length > kExeMax) return false;
    std::vector<uint8_t> text(length);
    in.seekg(kHeader);
    in.read(reinterpret_cast<char*>(text.data()), std::streamsize(length));
    if (uint64_t(in.gcount()) != length) return false;
    hand_over(physical, text.data(), uint32_t(length));
    std::printf("morvelant: text image guard armed (0x%08X..0x%08X, local EXE)\n", load, uint32_t(load + length));
    return true;
}

bool on_disc(cd_image* image, const std::string& name, iso_dir_entry* entry) {
    return !name.empty() && cd_image_find_file(image, name.c_str(), entry);
}

// The program's own file name is looked up on the disc first, and SYSTEM.CNF is asked only if it
// is not there. A name returned has been found on the disc; otherwise the result is empty.
std::string disc_candidate(cd_image* image, const std::string& program) {
    const size_t slash = program.find_last_of("\\/");
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    iso_dir_entry entry{};
    if (on_disc(image, name, &entry)) return name;
    std::vector<uint8_t> cnf(2048, 0);
    const size_t n = cd_image_read_file(image, "SYSTEM.CNF", cnf.data(), 2047);
    if (n == 0) return {};
    name = boot_file_name_from_text(cnf.data(), n);
    return on_disc(image, name, &entry) ? name : std::string();
}

bool arm_from_disc(const std::string& program, uint32_t load, uint32_t text_size, uint32_t physical,
                   const std::string& disc) {
    if (disc.empty()) return false;
    auto image = std::make_unique<cd_image>();
    if (!cd_image_open(image.get(), disc.c_str())) return false;
    bool armed = false;
    const std::string name = disc_candidate(image.get(), program);
    iso_dir_entry entry{};
    // The recorded length is checked before the buffer is allocated, so a damaged directory entry
    // cannot ask for an arbitrary amount.
    if (on_disc(image.get(), name, &entry) && entry.length > kHeader && entry.length <= kExeMax) {
        std::vector<uint8_t> exe(entry.length);
        const size_t got = cd_image_read_file(image.get(), name.c_str(), exe.data(), exe.size());
        if (got > kHeader && std::memcmp(exe.data(), "PS-X EXE", 8) == 0) {
            // The PS-X EXE header holds the load address at byte 24 and the text size at byte 28.
            // The address is masked as the caller's is, so the two can be compared.
            const uint32_t first = le32(exe.data() + 24) & 0x1FFFFFFF;
            // The smaller of the recorded size and the bytes really read, so the copy never runs
            // past the buffer.
            const uint32_t end = std::min<uint32_t>(le32(exe.data() + 28), uint32_t(got - kHeader));
            if (physical >= first) {
                const uint32_t h = physical - first;
                uint32_t length = 0;
                // h <= end is tested before the subtraction, which would wrap otherwise. With
                // first 0x10000, end 0x8000 and physical 0x12000, h is 0x2000: text_size 0 takes
                // the remaining 0x6000 bytes, and a text_size of 0x7000 arms nothing.
                if (text_size > 0 && h <= end && text_size <= end - h) length = text_size;
                if (text_size == 0 && end > h) length = end - h;
                if (length) {
                    hand_over(physical, exe.data() + kHeader + h, length);
                    std::printf("morvelant: text image guard armed (0x%08X..0x%08X, disc %s payload +0x%X)\n", load,
                                load + length, name.c_str(), h);
                    armed = true;
                }
            }
        }
    }
    cd_image_close(image.get());
    return armed;
}

}  // namespace

// Only the search ignores case; the name is copied from the original bytes. Lower-casing goes byte
// for byte, so a position in lower is also one in bytes. "cdrom:\DIR\MAIN.EXE;1" gives "MAIN.EXE".
std::string boot_file_name_from_text(const uint8_t* bytes, size_t length) {
    std::string lower(reinterpret_cast<const char*>(bytes), length);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("cdrom:");
    if (at == std::string::npos) return {};
    size_t j = at + 6;
    while (j < length && (bytes[j] == '\\' || bytes[j] == '/')) ++j;
    std::string name;
    while (j < length && name.size() < kBootNameMax) {
        const uint8_t c = bytes[j++];
        if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';') break;
        name.push_back(char(c));
    }
    const size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void arm_text_image_guard(const std::string& program_path, uint32_t load_address, uint32_t text_size,
                          const std::string& disc_path) {
    // Drops the segment bits, so 0x80010000 and 0xA0010000 both become 0x00010000.
    const uint32_t physical = load_address & 0x1FFFFFFF;
    if (arm_from_local(program_path, load_address, text_size, physical)) return;
    if (arm_from_disc(program_path, load_address, text_size, physical, disc_path)) return;
    std::printf("morvelant: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) — native text "
                "dispatch will be conservative\n");
}
