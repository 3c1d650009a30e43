// psx_recompiler: translates a guest MIPS R3000A image into C that keeps the
// generated-code contract of the runtime, with its dispatch rows and descriptor.
//
//   psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]
//                  [--kernel ROM:LO:HI] [--kernel-patch LO:HI]... [--handler-exit ADDR]...
//                  [--handler-unwind ADDR]...
//
// Entries: the reset vector 0xBFC00000 and the ROM exception vector 0xBFC00180, every
// address given with --entry and every text symbol of a symbol list ("address type
// name" lines, as nm writes them); calls, jumps and return points are found from there,
// and so are the entries the code proves (call trampolines it stores, constant jumps).
//
// The kernel the reset code copies into RAM is found from its copy loop, or given with
// --kernel (the copy's ROM address or image offset, the RAM window, end exclusive).
// --kernel-patch names kernel bytes a game may patch; --handler-exit and
// --handler-unwind name jumps where the BIOS leaves an exception handler without an
// RFE. Values of these options may be names of the --symbols list.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bios_program.h"
#include "emit.h"
#include "kernel_options.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]\n"
                 "       [--kernel ROM:LO:HI] [--kernel-patch LO:HI]... [--handler-exit ADDR]... [--handler-unwind ADDR]...\n");
    return 2;
}

bool parse_addr(const char* text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

// Text symbols ('T' or 't') of an nm listing are entries; every symbol has its name.
bool read_symbols(const std::string& path, std::vector<uint32_t>* entries, recomp::SymbolTable* names) {
    std::ifstream in(path);
    if (!in) return false;
    std::string addr, type, name;
    while (in >> addr >> type >> name) {
        uint32_t a;
        if (addr.size() > 8) addr = addr.substr(addr.size() - 8);  // 64-bit listings sign-extend
        if (!parse_addr(("0x" + addr).c_str(), &a)) continue;
        if (type == "T" || type == "t") entries->push_back(a);
        names->emplace(name, a);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string image_path, out_path;
    recomp::EmitOptions emit;
    recomp::BiosBuild build;
    recomp::DiscoverOptions& disc = build.discover;
    recomp::KernelArgs kernel_args;
    recomp::SymbolTable symbols;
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
            if (!read_symbols(argv[++i], &disc.entries, &symbols)) {
                std::fprintf(stderr, "psx_recompiler: cannot read %s\n", argv[i]);
                return 1;
            }
        } else if (kernel_args.take(argc, argv, &i)) {
        } else if (a[0] != '-' && image_path.empty()) image_path = a;
        else return usage();
    }
    if (image_path.empty() || out_path.empty()) return usage();
    std::string error;
    std::map<uint32_t, recomp::EmitOptions::HandlerExit> sites;
    if (!kernel_args.apply(symbols, &build, &sites, &error)) {
        std::fprintf(stderr, "psx_recompiler: %s\n", error.c_str());
        return 2;
    }
    auto image = recomp::load_rom_image(image_path, &error);
    recomp::BiosProgram bios;
    if (!image || !recomp::build_bios_program(*image, build, &bios, &error) ||
        !recomp::place_handler_exits(*bios.view, sites, &emit, &error)) {
        std::fprintf(stderr, "psx_recompiler: %s\n", error.c_str());
        return 1;
    }
    emit.kernel = bios.view->kernel();
    const recomp::EmitResult r = recomp::emit_program(*bios.view, bios.program, emit);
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
    std::fputs((bios.notes + r.notes).c_str(), stderr);
    std::printf("psx_recompiler: %u functions, %u instructions, %u rows, %u left to the interpreter\n", r.functions,
                r.insns, r.rows, r.refused);
    return 0;
}
