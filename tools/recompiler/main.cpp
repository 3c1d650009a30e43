// psx_recompiler: translates a guest MIPS R3000A image into C that keeps the
// generated-code contract of the runtime, with its dispatch rows and descriptor.
//
//   psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]
//                  [--hookable FUNC]... [--cps] [--instruction-hook CALLBACK,SITE,WORD]...
//
// IMAGE is a 512 KiB BIOS ROM or a PS-X EXE (game code). Entries: for a ROM the reset
// vector 0xBFC00000 and the ROM exception vector 0xBFC00180, for an EXE its initial pc;
// then every address given with --entry and every text symbol of a symbol list ("address
// type name" lines, as nm writes them); calls, jumps and return points are found from there.
// Game code only: --hookable compiles a function with the mod entry hooks (the
// [recompiler] mod_function_entry_funcs), --cps with the precise block checks, and
// --instruction-hook calls CALLBACK after the instruction at SITE while it is WORD (the
// [recompiler] instruction_hook sites). FUNC and SITE are addresses or symbol names.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "discover.h"
#include "emit.h"
#include "emit_game.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]\n"
                 "       [--hookable FUNC]... [--cps] [--instruction-hook CALLBACK,SITE,WORD]...\n");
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
bool read_symbols(const std::string& path, std::vector<uint32_t>* entries, std::map<std::string, uint32_t>* names) {
    std::ifstream in(path);
    if (!in) return false;
    std::string addr, type, name;
    while (in >> addr >> type >> name) {
        uint32_t a;
        if (addr.size() > 8) addr = addr.substr(addr.size() - 8);  // 64-bit listings sign-extend
        if ((type == "T" || type == "t") && parse_addr(("0x" + addr).c_str(), &a)) {
            entries->push_back(a);
            (*names)[name] = a;
        }
    }
    return true;
}

// The game options, read once the symbols are known.
struct GameArgs {
    std::vector<std::string> hookable, hooks;
    bool cps = false;
    bool given() const { return cps || !hookable.empty() || !hooks.empty(); }
};

bool resolve(const std::string& text, const std::map<std::string, uint32_t>& names, uint32_t* out) {
    if (parse_addr(text.c_str(), out)) return true;
    const auto it = names.find(text);
    if (it == names.end()) return false;
    *out = it->second;
    return true;
}

bool refuse(const char* what, const std::string& text) {
    std::fprintf(stderr, "psx_recompiler: %s %s\n", what, text.c_str());
    return false;
}

bool game_options(const GameArgs& args, const std::map<std::string, uint32_t>& names, recomp::GameOptions* out) {
    out->cycle_precise = args.cps;
    uint32_t a, w;
    for (const std::string& f : args.hookable) {
        if (!resolve(f, names, &a)) return refuse("unknown function", f);
        out->hookable.insert(a);
    }
    for (const std::string& h : args.hooks) {
        const size_t c1 = h.find(','), c2 = h.find(',', c1 == std::string::npos ? c1 : c1 + 1);
        if (c2 == std::string::npos || c1 == 0 || !resolve(h.substr(c1 + 1, c2 - c1 - 1), names, &a) ||
            !parse_addr(h.substr(c2 + 1).c_str(), &w) || (a & 3))
            return refuse("bad instruction hook", h);
        out->site_hooks[a].push_back({w, h.substr(0, c1)});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string image_path, out_path;
    recomp::EmitOptions emit;
    recomp::DiscoverOptions disc;
    GameArgs game;
    std::map<std::string, uint32_t> names;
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
            if (!read_symbols(argv[++i], &disc.entries, &names)) {
                std::fprintf(stderr, "psx_recompiler: cannot read %s\n", argv[i]);
                return 1;
            }
        } else if (a == "--hookable" && more) game.hookable.push_back(argv[++i]);
        else if (a == "--instruction-hook" && more) game.hooks.push_back(argv[++i]);
        else if (a == "--cps") game.cps = true;
        else if (a[0] != '-' && image_path.empty()) image_path = a;
        else return usage();
    }
    if (image_path.empty() || out_path.empty()) return usage();
    std::string error;
    const bool exe = recomp::is_exe_file(image_path);
    uint32_t exe_entry = 0;
    auto image = exe ? recomp::load_exe_image(image_path, &exe_entry, &error) : recomp::load_rom_image(image_path, &error);
    if (!image) {
        std::fprintf(stderr, "psx_recompiler: %s\n", error.c_str());
        return 1;
    }
    if (!exe && game.given()) {
        std::fprintf(stderr, "psx_recompiler: --hookable, --cps and --instruction-hook are for PS-X EXE images\n");
        return 2;
    }
    if (exe) disc.entries.insert(disc.entries.begin(), exe_entry);
    else disc.entries.insert(disc.entries.begin(), {0xBFC00000u, 0xBFC00180u});
    disc.split_at_entries = exe;
    recomp::GameOptions game_emit;
    game_emit.prefix = emit.prefix;
    if (exe && !game_options(game, names, &game_emit)) return 2;
    recomp::Program program = recomp::discover(*image, disc);
    const recomp::EmitResult r =
        exe ? recomp::emit_game_program(*image, program, game_emit) : recomp::emit_program(*image, program, emit);
    if (r.code.empty()) {
        std::fputs(r.notes.c_str(), stderr);
        return 1;
    }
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
