// Fuzz entry of launcher.ini: any bytes as the file. A placement read lies within its
// bounds, and what is read is written so that it reads the same.
#include <cstddef>
#include <cstdint>

#include "../fuzz/fuzz_folder.h"
#include "launcher/model/launcher_ini.h"

using namespace vantorque::launcher;

bool fuzz_launcher_ini(const uint8_t* data, size_t size) {
    const auto file = fuzz_support::write_input("launcher.ini", data, size);
    const LauncherIni ini = read_launcher_ini(file);
    if (const auto& w = ini.window) {
        if (w->width < 200 || w->width > 16384 || w->height < 200 || w->height > 16384) return false;
        if (w->x < -1000000 || w->x > 1000000 || w->y < -1000000 || w->y > 1000000) return false;
    }
    return write_launcher_ini(file, ini) && read_launcher_ini(file) == ini;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_launcher_ini(data, size)) __builtin_trap();
    return 0;
}
#endif
