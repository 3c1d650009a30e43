// psxexe_pack: turns a linked little-endian MIPS ELF into a PS-X EXE (a 2048-byte header
// followed by the text, padded to whole 2048-byte sectors as the console's loader wants).
//   psxexe_pack IN.elf OUT.exe [--stack ADDR]
// The text runs from the lowest loaded address to the end of the last file-backed byte;
// memory past the file bytes of the last segment becomes the BSS range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Assembles the value byte by byte, so neither the host's byte order nor alignment matters. The
// offset is not checked here; callers check the size first.
uint32_t rd32(const std::vector<uint8_t>& b, size_t off) {
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}
uint16_t rd16(const std::vector<uint8_t>& b, size_t off) {
    return uint16_t(b[off] | b[off + 1] << 8);
}
void wr32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "psxexe_pack: %s\n", what.c_str());
    std::exit(1);
}

// Where memsz exceeds filesz, the rest is memory with no bytes in the file.
struct Segment {
    uint32_t vaddr, offset, filesz, memsz;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: psxexe_pack IN.elf OUT.exe [--stack ADDR]");
    uint32_t stack = 0x801FFF00;
    for (int i = 3; i + 1 < argc; i += 2) {
        // Base 0 lets the address be given in hex with 0x or in decimal.
        if (std::strcmp(argv[i], "--stack") == 0) stack = uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
        else fail(std::string("unknown option ") + argv[i]);
    }

    std::ifstream in(argv[1], std::ios::binary);
    if (!in) fail(std::string("cannot open ") + argv[1]);
    std::vector<uint8_t> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 52 bytes is the size of a 32-bit ELF header, so the fixed-offset reads below stay inside the
    // file.
    if (elf.size() < 52 || std::memcmp(elf.data(), "\x7f" "ELF", 4) != 0) fail("not an ELF file");
    if (elf[4] != 1 || elf[5] != 1) fail("not a 32-bit little-endian ELF");
    if (rd16(elf, 18) != 8) fail("not a MIPS ELF");

    const uint32_t entry = rd32(elf, 24);
    const uint32_t phoff = rd32(elf, 28);
    const uint16_t phentsize = rd16(elf, 42), phnum = rd16(elf, 44);
    std::vector<Segment> segs;
    for (uint16_t i = 0; i < phnum; ++i) {
        const size_t p = phoff + size_t(i) * phentsize;
        // 32 bytes is one 32-bit program header, all of which must be present before its fields
        // are read.
        if (p + 32 > elf.size()) fail("truncated program header");
        // Segments that take up no memory are dropped, so they cannot pull the lowest address
        // down.
        if (rd32(elf, p) != 1 /* PT_LOAD */ || rd32(elf, p + 20) == 0) continue;
        segs.push_back({rd32(elf, p + 8), rd32(elf, p + 4), rd32(elf, p + 16), rd32(elf, p + 20)});
    }
    if (segs.empty()) fail("no loadable segment");

    uint32_t lo = UINT32_MAX, file_end = 0, mem_end = 0;
    for (const Segment& s : segs) {
        lo = std::min(lo, s.vaddr);
        // A segment without file bytes must not move the end of the text; it counts only towards
        // mem_end.
        if (s.filesz) file_end = std::max(file_end, s.vaddr + s.filesz);
        mem_end = std::max(mem_end, s.vaddr + s.memsz);
    }
    // With no file bytes at all the text is empty and the BSS range starts at the lowest address.
    if (file_end == 0) file_end = lo;
    // Rounds up to whole sectors: 0x1801 bytes become 0x2000.
    const uint32_t text_size = ((file_end - lo) + 2047) & ~2047u;
    // The file has at least one text sector, even when the text is empty.
    std::vector<uint8_t> out(2048 + std::max<uint32_t>(text_size, 2048), 0);
    for (const Segment& s : segs) {
        // The sum is made in 64 bits, so a large offset and size cannot wrap round and pass the
        // test.
        if (s.offset + uint64_t(s.filesz) > elf.size()) fail("segment outside the file");
        // Placed by address rather than in file order; gaps between segments keep the buffer's
        // zeros.
        std::memcpy(&out[2048 + (s.vaddr - lo)], &elf[s.offset], s.filesz);
    }

    std::memcpy(out.data(), "PS-X EXE", 8);
    // Header fields: the start address at 0x10, the load address at 0x18 and the padded text size
    // at 0x1C.
    wr32(out, 0x10, entry);
    wr32(out, 0x18, lo);
    wr32(out, 0x1C, uint32_t(out.size() - 2048));
    // The unrounded end is used. Text ending at 0x80011801 and memory at 0x80013000 give a range
    // of 0x17FF bytes.
    const uint32_t bss_start = file_end;
    if (mem_end > bss_start) {
        wr32(out, 0x28, bss_start);
        wr32(out, 0x2C, mem_end - bss_start);
    }
    wr32(out, 0x30, stack);
    const char region[] = "Sony Computer Entertainment Inc. for North America area";
    // One less than the array's size leaves out the string's closing zero.
    std::memcpy(&out[0x4C], region, sizeof region - 1);

    std::ofstream o(argv[2], std::ios::binary);
    o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!o) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
