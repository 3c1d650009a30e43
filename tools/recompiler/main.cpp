// psx_recompiler: translates a guest MIPS R3000A image into C that keeps the
// generated-code contract of the runtime, with its dispatch rows and descriptor.
//
//   psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]
//
// Entries: the reset vector 0xBFC00000 and the ROM exception vector 0xBFC00180, every
// address given with --entry and every text symbol of a symbol list ("address type
// name" lines, as nm writes them); calls, jumps and return points are found from there.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "discover.h"
#include "emit.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]\n");
    return 2;
}

bool parse_addr(const char* text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

// Text symbols ('T' or 't') of an nm listing.
bool read_symbols(const std::string& path, std::vector<uint32_t>* entries) {
    std::ifstream in(path);
    if (!in) return false;
    std::string addr, type, name;
    while (in >> addr >> type >> name) {
        uint32_t a;
        if (addr.size() > 8) addr = addr.substr(addr.size() - 8);  // 64-bit listings sign-extend
        if ((type == "T" || type == "t") && parse_addr(("0x" + addr).c_str(), &a)) entries->push_back(a);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string image_path, out_path;
    recomp::EmitOptions emit;
    recomp::DiscoverOptions disc;
    disc.entries = {0xBFC00000u, 0xBFC00180u};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "-o" && more) out_path = argv[++i];
        else if (a == "--prefix" && more) emit.prefix = argv[++i];
        else if (a == "--name" && more) emit.image_id = argv[++i];
        else if (a == "--entry" && more) {
            uint32_t e;
            if (!parse_addr(argv[++i], &e)) return usage();
            disc.entries.push_back(e);
        } else if (a == "--symbols" && more) {
            if (!read_symbols(argv[++i], &disc.entries)) {
                std::fprintf(stderr, "psx_recompiler: cannot read %s\n", argv[i]);
                return 1;
            }
        } else if (a[0] != '-' && image_path.empty()) image_path = a;
        else return usage();
    }
    if (image_path.empty() || out_path.empty()) return usage();
    std::string error;
    auto image = recomp::load_rom_image(image_path, &error);
    if (!image) {
        std::fprintf(stderr, "psx_recompiler: %s\n", error.c_str());
        return 1;
    }
    recomp::Program program = recomp::discover(*image, disc);
    const recomp::EmitResult r = recomp::emit_program(*image, program, emit);
    const std::string tmp = out_path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << r.code;
        if (!out.flush()) {
            std::fprintf(stderr, "psx_recompiler: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
        std::fprintf(stderr, "psx_recompiler: cannot replace %s\n", out_path.c_str());
        return 1;
    }
    std::fputs(r.notes.c_str(), stderr);
    std::printf("psx_recompiler: %u functions, %u instructions, %u rows, %u left to the interpreter\n", r.functions,
                r.insns, r.rows, r.refused);
    return 0;
}
