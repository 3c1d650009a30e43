// Fuzz entry of the blob loader: any bytes as a slot file. The loader either takes them
// or refuses them with the machine unchanged. The test program drives it over mutated
// blobs; a fuzzing build links this file alone with state_machine.cpp and the host and
// state libraries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "state_machine.h"

namespace {

// The machine's raw blob, into a buffer kept from input to input: a fresh one each time
// would cost more than the load.
struct Capture {
    uint8_t* data = nullptr;
    size_t capacity = 0, length = 0;
    bool take(const cpu_state& cpu) {
        return savestate_capture_reuse(&cpu, state_test::kBios, state_test::kEntry, &data, &capacity, &length) != 0;
    }
};

}  // namespace

bool fuzz_load_blob(const uint8_t* data, size_t size) {
    using namespace state_test;
    static cpu_state cpu{};
    static Capture before, after;
    static const bool ready = (reset_machine(cpu), before.take(cpu));
    if (!ready) return false;
    char reason[256];
    const int header = savestate_check_header(data, size, kBios, kEntry, reason, sizeof reason);
    const int loaded = savestate_load_blob(data, size, kBios, kEntry, &cpu, savestate_valid_resume_pc, 0);
    if (loaded) {
        // Taken: the next input starts from the machine of the one before.
        return header && before.take(cpu);
    }
    return after.take(cpu) && after.length == before.length && !std::memcmp(after.data, before.data, after.length);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_load_blob(data, size)) __builtin_trap();
    return 0;
}
#endif
