// Fuzz entry of the probes' watch-list text (PSX_XPROBE_WATCH and the debug command's
// targets): any bytes, up to the first NUL, give at most 32 physical PCs. The test
// program drives it; a fuzzing build links this file alone with the core library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/time/xprobe.h"

bool fuzz_xprobe_watch(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    xprobe_set_watch(text.c_str());
    const uint32_t n = xprobe_watch_count();
    if (n > XPROBE_MAX_WATCH) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (xprobe_watch_item(i) > 0x1FFFFFFFu) return false;
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_xprobe_watch(data, size)) __builtin_trap();
    return 0;
}
#endif
