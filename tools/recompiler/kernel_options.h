// The kernel, handler-exit and CD read routine options of the command line. Their values are addresses
// or names of the --symbols list, so they are resolved once every option is read.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bios_program.h"
#include "emit.h"

namespace recomp {

using SymbolTable = std::map<std::string, uint32_t>;

// A number (any base), or a name of the --symbols list.
bool value_of(const std::string& text, const SymbolTable& symbols, uint32_t* out);

struct KernelArgs {
    std::vector<std::pair<std::string, std::string>> given;  // option, value

    // Takes argv[*i] and its value when it is one of these options.
    bool take(int argc, char** argv, int* i);
    // Fills the build (window, patch ranges), the raw handler exit sites and the CD
    // read routine's range (refused without `cd_read`); false with `error` for a value
    // that is neither a number nor a known symbol, or a malformed range.
    bool apply(const SymbolTable& symbols, BiosBuild* build, std::map<uint32_t, HandlerExit>* sites,
               std::string* error, NativeRoutine* cd_read = nullptr) const;
};

// The CD read routine at the view's canonical addresses; false with `error` when its
// ends are not ROM code of the image.
bool place_cd_read_routine(const GuestImage& view, const NativeRoutine& raw, EmitOptions* emit, std::string* error);

// The sites at the addresses the view translates them at; false with `error` when a
// site is not a j or jr instruction of the image.
bool place_handler_exits(const GuestImage& view, const std::map<uint32_t, HandlerExit>& raw,
                         EmitOptions* emit, std::string* error);

}  // namespace recomp
