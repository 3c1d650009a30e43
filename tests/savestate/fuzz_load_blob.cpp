// Fuzz entry of the blob loader: any bytes as a slot file. The loader either takes them
// or refuses them with the machine unchanged. The test program drives it over mutated
// blobs; a fuzzing build links this file alone with state_machine.cpp and the host and
// state libraries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state_machine.h"

bool fuzz_load_blob(const uint8_t* data, size_t size) {
    using namespace state_test;
    static cpu_state cpu{};
    static const bool ready = (reset_machine(cpu), true);
    (void)ready;
    const std::vector<uint8_t> before = capture(cpu);
    char reason[256];
    const int header = savestate_check_header(data, size, kBios, kEntry, reason, sizeof reason);
    const int loaded = savestate_load_blob(data, size, kBios, kEntry, &cpu, savestate_valid_resume_pc, 0);
    if (loaded) {
        // Taken: the next input starts from the machine of the one before.
        return header;
    }
    return capture(cpu) == before;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_load_blob(data, size)) __builtin_trap();
    return 0;
}
#endif
