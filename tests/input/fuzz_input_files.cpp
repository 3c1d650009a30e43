// Fuzz entry of the input file readers: any bytes as input.ini, keybinds.ini and
// config.ini of one folder; afterwards every source and key must be one the tables allow. The
// test program drives it over mutated files; a fuzzing build links this file alone with
// the input library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "devices/input/host_keymap.h"
#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"

namespace {

bool table_sound(const host_pad_mapping* t) {
    for (const host_pad_entry& e : t->entries)
        for (const host_pad_source& s : e.sources) {
            if (s.kind == HOST_PAD_SOURCE_BUTTON ? s.index >= 26 : (s.kind < 2 || s.kind > 3 || s.index >= 6))
                return false;
        }
    return true;
}

// One folder for every run, made once, so that the entry needs nothing but the library.
const char* fuzz_folder() {
    static char name[] = "/tmp/vt_input_fuzz.XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(name)) std::abort();
        // Removed by the process that made it only (forked test children exit too).
        static const pid_t owner = getpid();
        std::atexit([] {
            std::error_code ec;
            if (getpid() == owner) std::filesystem::remove_all(name, ec);
        });
        return true;
    }();
    (void)made;
    return name;
}

void put(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

bool fuzz_input_files(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    put(std::string(fuzz_folder()) + "/input.ini", bytes);
    put(std::string(fuzz_folder()) + "/keybinds.ini", bytes);
    put(std::string(fuzz_folder()) + "/config.ini", bytes);
    keybinds_reset_all();
    load_input_mapping(fuzz_folder());
    host_keymap_load((std::string(fuzz_folder()) + "/config.ini").c_str());
    for (int a = 0; a < HOTKEY_COUNT; ++a) {
        const host_hotkey& h = host_keymap_table()[a];
        char text[32];
        if (h.count < 0 || h.count > HOTKEY_MAX_BINDINGS || (h.unbound && h.count != 0)) return false;
        if (std::strlen(host_keymap_describe(a, text, sizeof text)) >= sizeof text) return false;
    }
    if (!table_sound(host_input_default_mapping())) return false;
    if (host_input_deadzone() < 0 || host_input_deadzone() > 32767) return false;
    for (int p = 1; p <= KEYBINDS_PLAYERS; ++p)
        for (int a = 0; a < KEYBINDS_ACTIONS; ++a) {
            const int32_t k = keybinds_primary_key(p, a), s = keybinds_secondary_key(p, a);
            if (k < 0 || k >= KEYBINDS_CODES || s < 0 || s >= KEYBINDS_CODES) return false;
        }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!fuzz_input_files(data, size)) __builtin_trap();
    return 0;
}
#endif
