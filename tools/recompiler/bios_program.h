// The functions of a BIOS image: ROM code from its entries, then the kernel found from
// the copy loop (or given) with the entries the code proves, discovered again until
// nothing new turns up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "discover.h"
#include "kernel.h"

namespace recomp {

struct BiosBuild {
    DiscoverOptions discover;  // entries: vectors, --entry, symbols (any segment)
    bool kernel_given = false;
    KernelLayout kernel;       // --kernel
    std::vector<std::pair<uint32_t, uint32_t>> patches;  // --kernel-patch, physical
};

struct BiosProgram {
    std::unique_ptr<BiosView> view;
    Program program;
    std::string notes;
};

// False with `error` set when the given kernel options cannot describe this image.
bool build_bios_program(const GuestImage& rom, const BiosBuild& build, BiosProgram* out, std::string* error);

}  // namespace recomp
