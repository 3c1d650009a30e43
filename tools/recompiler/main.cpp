// psx_recompiler: translates a guest MIPS R3000A image into C that keeps the
// generated-code contract of the runtime, with its dispatch rows and descriptor.
//
//   psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]
//                  [--kernel ROM:LO:HI] [--kernel-patch LO:HI]... [--handler-exit ADDR]...
//                  [--handler-unwind ADDR]... [--cd-read-routine LO:HI]
//                  [--hookable FUNC]... [--cps] [--instruction-hook CALLBACK,SITE,WORD]...
//                  [--mod-site ADDR]...
//                  [--pgxp-site SITE,WORD]... [--widescreen-sites GAME.toml]
//                  [--shell-entry ADDR] [--deliver-event-ret ADDR]
//
// IMAGE is a 512 KiB BIOS ROM or a PS-X EXE (game code). Entries: for a ROM the reset
// vector 0xBFC00000 and the ROM exception vector 0xBFC00180, for an EXE its initial pc;
// then every address given with --entry and every text symbol of a symbol list ("address
// type name" lines, as nm writes them); calls, jumps and return points are found from
// there, and for a ROM so are the entries the code proves (call trampolines it stores,
// constant jumps).
//
// BIOS only: the kernel the reset code copies into RAM is found from its copy loop, or
// given with --kernel (the copy's ROM address or image offset, the RAM window, end
// exclusive); --kernel-patch names kernel bytes a game may patch; --handler-exit and
// --handler-unwind name jumps where the BIOS leaves an exception handler without an RFE;
// --cd-read-routine names the ROM CD sector read that the runtime runs natively (its
// entry and last label): the functions holding it call the native step at their entry
// and resume labels and keep their body as the fallback.
// --shell-entry (the shell's RAM entry, the boot skip's anchor) and --deliver-event-ret
// (the return address the kernel-call tier gives event handlers) go into the descriptor;
// without them, 0.
// Game code only: --hookable compiles a function with the mod entry hooks (the
// [recompiler] mod_function_entry_funcs), --cps with the precise block checks,
// --instruction-hook calls CALLBACK after the instruction at SITE while it is WORD (the
// [recompiler] instruction_hook sites), and --pgxp-site is such a hook calling the
// precision tracking's site hook (a listed LW, SW or MFC2 of the game's site lists);
// --widescreen-sites compiles the site hooks in at every site the widescreen tables of
// that game.toml name, consulted as the interpreter consults them; --mod-site asks the mod
// runtime's instruction hooks before the instruction at ADDR and, at a load or a store,
// its memory sites for the address (the [recompiler] mod_instruction_sites).
// Addresses of these options may be names of the --symbols list.
//
//   psx_recompiler --overlay ADDR IMAGE --entry PC... -o OUT.c [--pair ID] [--provenance hosted|orphan]
//   psx_recompiler --seal OUT.ranges LIBRARY
//
// --overlay: IMAGE is captured overlay code, its raw bytes at guest address ADDR; OUT.c is
// a shard library's C (its exports overlay_abi, overlay_init, overlay_flush_cycles, one
// func_%08X per entry, overlay_pair_id with --pair) and OUT.ranges its manifest. --seal
// writes the compiled library's SHA-256 into the manifest, which the loader checks.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bios_program.h"
#include "core/bios/bios_cd_read.h"
#include "emit.h"
#include "emit_game.h"
#include "emit_overlay.h"
#include "emit_wide.h"
#include "kernel_options.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: psx_recompiler IMAGE -o OUT.c [--prefix NAME] [--name ID] [--entry ADDR]... [--symbols FILE]\n"
                 "       [--kernel ROM:LO:HI] [--kernel-patch LO:HI]... [--handler-exit ADDR]... [--handler-unwind ADDR]...\n"
                 "       [--cd-read-routine LO:HI] [--shell-entry ADDR] [--deliver-event-ret ADDR]\n"
                 "       [--hookable FUNC]... [--cps] [--instruction-hook CALLBACK,SITE,WORD]...\n"
                 "       [--mod-site ADDR]... [--paths-off runs,overlap,moved,loops,quick,gte,poll,leaves]\n"
                 "       [--pgxp-site SITE,WORD]... [--widescreen-sites GAME.toml]\n"
                 "       psx_recompiler --overlay ADDR IMAGE --entry PC... -o OUT.c [--pair ID] [--provenance hosted|orphan]\n"
                 "       psx_recompiler --seal OUT.ranges LIBRARY\n");
    return 2;
}

bool parse_addr(const std::string& text, uint32_t* out) { return recomp::value_of(text, {}, out); }

// Text symbols ('T' or 't') of an nm listing are entries; every symbol has its name.
bool read_symbols(const std::string& path, std::vector<uint32_t>* entries, recomp::SymbolTable* names) {
    std::ifstream in(path);
    if (!in) return false;
    std::string addr, type, name;
    while (in >> addr >> type >> name) {
        uint32_t a;
        if (addr.size() > 8) addr = addr.substr(addr.size() - 8);  // 64-bit listings sign-extend
        if (!parse_addr("0x" + addr, &a)) continue;
        if (type == "T" || type == "t") entries->push_back(a);
        names->emplace(name, a);
    }
    return true;
}

// The game options, read once the symbols are known.
struct GameArgs {
    std::vector<std::string> hookable, hooks, mod_sites;
    std::string wide_toml, paths_off;
    bool cps = false;
    bool given() const {
        return cps || !hookable.empty() || !hooks.empty() || !wide_toml.empty() || !mod_sites.empty() ||
               !paths_off.empty();
    }
};

bool refuse(const char* what, const std::string& text) {
    std::fprintf(stderr, "psx_recompiler: %s %s\n", what, text.c_str());
    return false;
}

bool game_options(const GameArgs& args, const recomp::SymbolTable& names, recomp::GameOptions* out) {
    out->cycle_precise = args.cps;
    if (!recomp::paths_off(args.paths_off, &out->paths_off)) return refuse("unknown path in --paths-off", args.paths_off);
    std::string error;
    if (!args.wide_toml.empty() && !recomp::read_wide_sites(args.wide_toml, &out->wide_sites, &error))
        return refuse("cannot read the widescreen sites of", error);
    uint32_t a, w;
    for (const std::string& f : args.hookable) {
        if (!recomp::value_of(f, names, &a)) return refuse("unknown function", f);
        out->hookable.insert(a);
    }
    for (const std::string& m : args.mod_sites) {
        if (!recomp::value_of(m, names, &a) || (a & 3)) return refuse("bad mod site", m);
        out->mod_sites.insert(a & 0x1FFFFFFFu);
    }
    for (const std::string& h : args.hooks) {
        const size_t c1 = h.find(','), c2 = h.find(',', c1 == std::string::npos ? c1 : c1 + 1);
        if (c2 == std::string::npos || c1 == 0 || !recomp::value_of(h.substr(c1 + 1, c2 - c1 - 1), names, &a) ||
            !parse_addr(h.substr(c2 + 1), &w) || (a & 3))
            return refuse("bad instruction hook", h);
        out->site_hooks[a].push_back({w, h.substr(0, c1)});
    }
    return true;
}

int fail(const std::string& error, int code) {
    std::fprintf(stderr, "psx_recompiler: %s\n", error.c_str());
    return code;
}

bool read_bytes(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Written whole or not at all.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int seal(const std::string& ranges, const std::string& library) {
    std::vector<uint8_t> manifest, lib;
    if (!read_bytes(ranges, &manifest) || !read_bytes(library, &lib)) return fail("cannot read " + ranges + " or " + library, 1);
    if (!write_whole(ranges, recomp::seal_manifest(std::string(manifest.begin(), manifest.end()), lib)))
        return fail("cannot replace " + ranges, 1);
    return 0;
}

int overlay(const std::string& image_path, const std::string& out_path, recomp::OverlayOptions options) {
    std::string error;
    auto image = recomp::load_overlay_image(image_path, options.base, &error);
    if (!image) return fail(error, 1);
    if (options.entries.empty()) return fail("--overlay needs at least one --entry", 2);
    if (out_path.size() < 3 || out_path.compare(out_path.size() - 2, 2, ".c") != 0)
        return fail("the shard's C file ends in .c (its manifest is written beside it)", 2);
    recomp::DiscoverOptions disc;
    disc.entries = options.entries;
    disc.split_at_entries = true;
    recomp::Program program = recomp::discover(*image, disc);
    const recomp::OverlayResult r = recomp::emit_overlay(*image, program, options);
    std::fputs(r.notes.c_str(), stderr);
    if (r.code.empty()) return 1;
    const std::string ranges = out_path.substr(0, out_path.size() - 2) + ".ranges";
    if (!write_whole(out_path, r.code) || !write_whole(ranges, r.manifest)) return fail("cannot write " + out_path, 1);
    std::printf("psx_recompiler: overlay shard of %u functions, %u left to the interpreter\n", r.functions,
                r.refused);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string image_path, out_path;
    recomp::EmitOptions emit;
    recomp::BiosBuild build;
    recomp::DiscoverOptions& disc = build.discover;
    recomp::KernelArgs kernel_args;
    recomp::SymbolTable symbols;
    GameArgs game;
    if (argc == 4 && std::string(argv[1]) == "--seal") return seal(argv[2], argv[3]);
    bool shard = false;
    recomp::OverlayOptions shard_options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "-o" && more) out_path = argv[++i];
        else if (a == "--overlay" && more) {
            shard = true;
            if (!parse_addr(argv[++i], &shard_options.base)) return usage();
        } else if (a == "--pair" && more) {
            char* end = nullptr;
            shard_options.pair = std::strtoull(argv[++i], &end, 16);
            if (!end || *end) return usage();
            shard_options.has_pair = true;
        } else if (a == "--provenance" && more) {
            const std::string p = argv[++i];
            if (p != "hosted" && p != "orphan") return usage();
            shard_options.provenance = p == "hosted" ? 1 : 2;
        }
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
        } else if ((a == "--shell-entry" || a == "--deliver-event-ret") && more) {
            if (!parse_addr(argv[++i], a == "--shell-entry" ? &emit.shell_entry : &emit.deliver_event_ret))
                return usage();
        } else if (a == "--hookable" && more) game.hookable.push_back(argv[++i]);
        else if (a == "--instruction-hook" && more) game.hooks.push_back(argv[++i]);
        else if (a == "--mod-site" && more) game.mod_sites.push_back(argv[++i]);
        else if (a == "--pgxp-site" && more) game.hooks.push_back(std::string("pgxp_site_hook,") + argv[++i]);
        else if (a == "--widescreen-sites" && more) game.wide_toml = argv[++i];
        else if (a == "--cps") game.cps = true;
        else if (a == "--paths-off" && more) game.paths_off = argv[++i];
        else if (kernel_args.take(argc, argv, &i)) {
        } else if (a[0] != '-' && image_path.empty()) image_path = a;
        else return usage();
    }
    if (image_path.empty() || out_path.empty()) return usage();
    if (shard) {
        shard_options.entries = disc.entries;
        return overlay(image_path, out_path, shard_options);
    }
    std::string error;
    const bool exe = recomp::is_exe_file(image_path);
    if (!exe && game.given()) return fail("--hookable, --cps, --instruction-hook, --mod-site and --paths-off are for PS-X EXE images", 2);
    if (exe && !kernel_args.given.empty())
        return fail("--kernel, --kernel-patch, --handler-exit, --handler-unwind and --cd-read-routine are for BIOS images",
                    2);

    recomp::EmitResult r;
    std::string notes;
    if (exe) {
        uint32_t exe_entry = 0;
        auto image = recomp::load_exe_image(image_path, &exe_entry, &error);
        if (!image) return fail(error, 1);
        disc.entries.insert(disc.entries.begin(), exe_entry);
        disc.split_at_entries = true;
        recomp::GameOptions game_emit;
        game_emit.prefix = emit.prefix;
        if (!game_options(game, symbols, &game_emit)) return 2;
        recomp::Program program = recomp::discover(*image, disc);
        r = recomp::emit_game_program(*image, program, game_emit);
    } else {
        disc.entries.insert(disc.entries.begin(), {0xBFC00000u, 0xBFC00180u});
        std::map<uint32_t, recomp::HandlerExit> sites;
        recomp::NativeRoutine cd_read;
        if (!kernel_args.apply(symbols, &build, &sites, &error, &cd_read)) return fail(error, 2);
        auto image = recomp::load_rom_image(image_path, &error);
        recomp::BiosProgram bios;
        if (!image || !recomp::build_bios_program(*image, build, &bios, &error) ||
            !recomp::place_handler_exits(*bios.view, sites, &emit, &error) ||
            !recomp::place_cd_read_routine(*bios.view, cd_read, &emit, &error))
            return fail(error, 1);
        emit.kernel = bios.view->kernel();
        r = recomp::emit_program(*bios.view, bios.program, emit);
        notes = bios.notes;
        if (emit.cd_read.given() && emit.cd_read.lo != BIOS_CD_READ_ENTRY)
            notes += "the runtime's native CD read replaces the routine at " + recomp::hexname(BIOS_CD_READ_ENTRY) +
                     ", not the one given at " + recomp::hexname(emit.cd_read.lo) + "\n";
    }
    notes += r.notes;
    if (r.code.empty()) {
        std::fputs(notes.c_str(), stderr);
        return 1;
    }
    const std::string tmp = out_path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << r.code;
        if (!out.flush()) return fail("cannot write " + tmp, 1);
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) return fail("cannot replace " + out_path, 1);
    std::fputs(notes.c_str(), stderr);
    std::printf("psx_recompiler: %u functions, %u instructions, %u rows, %u left to the interpreter\n", r.functions,
                r.insns, r.rows, r.refused);
    return 0;
}
