// libFuzzer entry: any bytes as a slot file, through the header check and the loader.
// Build with clang -fsanitize=fuzzer and link morvelant_host and morvelant_state.
#include <cstddef>
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cpu_state cpu{};
    char reason[256];
    savestate_check_header(data, size, 0, 0, reason, sizeof reason);
    savestate_load_blob(data, size, 0, 0, &cpu, savestate_valid_resume_pc, 0);
    return 0;
}
