// C emission: one function per guest function, entry stubs for the resume labels,
// the dispatch rows and the BIOS descriptor the backend registry reads.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discover.h"
#include "emit_policy.h"
#include "image.h"
#include "kernel.h"

namespace recomp {

struct EmitOptions {
    // Empty: the compiled-in names (bios_dispatch_table, generated_bios_descriptor; the
    // game tables come from the game's own file). Otherwise every symbol is static but the backend record
    // PREFIX_backend, which a test or a module registers itself.
    std::string prefix;
    std::string image_id = "OPENBIOS";
    // The kernel the image copies into RAM (its window goes into the descriptor, its
    // rows into the kernel entry table).
    KernelLayout kernel;
    using HandlerExit = recomp::HandlerExit;
    std::map<uint32_t, HandlerExit> handler_exits;
    NativeRoutine cd_read;  // canonical addresses; none when not given
    // The accelerations' anchors for the descriptor (0: that acceleration is unavailable).
    uint32_t shell_entry = 0, deliver_event_ret = 0;
};

struct EmitResult {
    std::string code;
    uint32_t functions = 0, refused = 0, rows = 0, insns = 0;
    std::string notes;  // one line per function left to the interpreter
};

// Translates the functions of `program` (sets their refusal where a rule cannot be
// kept) and writes the whole C file.
EmitResult emit_program(const GuestImage& image, Program& program, const EmitOptions& options);

// One function's C definition, or "" with its refusal set; the handler exit sites it
// holds are added to `used_exits` when given.
std::string emit_function(const GuestImage& image, Function& f, const EmitPolicy& policy,
                          std::set<uint32_t>* used_exits = nullptr);
// Code at a that goes straight back to the dispatcher with pc = a: no row may lead there.
bool leaves_at_once(const GuestImage& image, uint32_t a);
std::string hexname(uint32_t v);
std::string fn_name(uint32_t entry);
std::string hex_digest(const std::vector<uint8_t>& bytes);

}  // namespace recomp
