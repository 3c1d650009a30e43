// Fuzz entry of the pre-boot look at a disc image: any bytes as a 2048-byte-sector
// image and as a raw 2352-byte-sector track, surveyed and checked as start-up does, and
// as SYSTEM.CNF text. A game ID found is always of the form ABCD-12345. The test
// program drives it over its seeds; a fuzzing build links this file alone with the
// devices library.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "devices/boot/disc_check.h"
#include "devices/boot/preboot_survey.h"

namespace {

bool game_id_form(const std::string& id) {
    if (id.empty()) return true;
    if (id.size() != 10 || id[4] != '-') return false;
    for (size_t i = 0; i < id.size(); ++i)
        if (i != 4 && !(i < 4 ? std::isupper(static_cast<unsigned char>(id[i])) : std::isdigit(static_cast<unsigned char>(id[i]))))
            return false;
    return true;
}

}  // namespace

bool fuzz_disc_survey(const uint8_t* data, size_t size) {
    netplay_disc_requirements rules;
    rules.require_full_cue = 1;
    rules.track_count = 1;
    rules.check_leadout = 1;
    rules.leadout = 30;
    bool sound = true;
    for (const char* name : {"disc.iso", "disc.bin"}) {
        const std::string path = fuzz_support::write_input(name, data, size).string();
        const disc_inspection r = inspect_disc_image(path, "SLUS-00001", &rules);
        sound = sound && game_id_form(r.serial) && (r.opened || !r.iso_found) && (r.toc_mounted || r.track_count == 0);
        const disc_check_result c = quick_disc_check(path, "SLUS-00001");
        sound = sound && (c.opened || !c.iso_found);
    }
    return sound && game_id_form(boot_game_id_from_text(data, size));
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_disc_survey(data, size)) __builtin_trap();
    return 0;
}
#endif
