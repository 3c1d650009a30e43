// Game code: the functions of a PS-X EXE in the game form, with the game tables the
// game dispatcher reads (code ranges, rows, the dense index, instruction-hook rows).
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "discover.h"
#include "emit.h"
#include "emit_policy.h"
#include "image.h"

namespace recomp {

struct GameOptions {
    // Empty: the compiled-in names (game_code_ranges, game_dispatch_rows, ...). Otherwise
    // every symbol is static but the record PREFIX_game_tables.
    std::string prefix;
    std::set<uint32_t> hookable;  // function entries compiled with the mod entry hooks
    bool cycle_precise = false;   // precise checks before every block; sets the cycle-precise mark
    SiteHooks site_hooks;
    std::set<uint32_t> wide_sites;  // physical addresses of the widescreen sites
    std::set<uint32_t> mod_sites;   // physical addresses of the mod instruction sites
    uint32_t paths_off = 0;         // PathOff bits
};

// The extent of a function: its lowest instruction to the end of its last one (or of
// that one's delay slot).
struct Extent {
    uint32_t lo = 0, end = 0;
};
Extent function_extent(const GuestImage& image, const Function& f);

// Translates the functions of `program` and writes the whole C file; an empty code text
// with the reason in the notes when the tables cannot hold the program.
EmitResult emit_game_program(const GuestImage& image, Program& program, const GameOptions& options);

}  // namespace recomp
