// C emission: one function per guest function, entry stubs for the resume labels,
// the dispatch rows and the BIOS descriptor the backend registry reads.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "discover.h"
#include "image.h"
#include "kernel.h"

namespace recomp {

struct EmitOptions {
    // Empty: the compiled-in names (bios_dispatch_table, generated_bios_descriptor and
    // the empty game tables). Otherwise every symbol is static but the backend record
    // PREFIX_backend, which a test or a module registers itself.
    std::string prefix;
    std::string image_id = "OPENBIOS";
    // The kernel the image copies into RAM (its window goes into the descriptor, its
    // rows into the kernel entry table).
    KernelLayout kernel;
    // Jumps where the BIOS leaves an exception handler without an RFE, which only the
    // builder knows: `mark` leaves the handler there, `unwind` drops the handler's
    // native frames and goes on with the handler at the target.
    enum class HandlerExit { mark, unwind };
    std::map<uint32_t, HandlerExit> handler_exits;
};

struct EmitResult {
    std::string code;
    uint32_t functions = 0, refused = 0, rows = 0, insns = 0;
    std::string notes;  // one line per function left to the interpreter
};

// Translates the functions of `program` (sets their refusal where a rule cannot be
// kept) and writes the whole C file.
EmitResult emit_program(const GuestImage& image, Program& program, const EmitOptions& options);

}  // namespace recomp
