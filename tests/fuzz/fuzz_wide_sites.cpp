// Fuzz entry of the recompiler's widescreen site reader: any bytes as the game.toml. It
// either gives a set of sites or refuses the file with its reason; nothing else.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "emit_wide.h"
#include "fuzz_folder.h"

bool fuzz_wide_sites(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("wide_sites.toml", data, size);
    std::set<uint32_t> sites;
    std::string error;
    if (!recomp::read_wide_sites(path.string(), &sites, &error)) return !error.empty();
    for (uint32_t s : sites)
        if (s > 0x1FFFFFFFu) return false;  // every site is physical
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_wide_sites(data, size);
    return 0;
}
#endif
