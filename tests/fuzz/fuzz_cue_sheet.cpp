// Fuzz entry of the cue sheet reader: any bytes as a sheet's text, then the checks the
// mount makes on what was read. Only a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "devices/disc/cue_sheet.h"

bool fuzz_cue_sheet(const uint8_t* data, size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    const cue_sheet sheet = parse_cue_text(text, "/nonexistent-fuzz-folder");
    if (sheet.read && cue_is_playable(sheet)) {
        cue_has_non_binary_file(sheet);
        cue_first_data_file(sheet);
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_cue_sheet(data, size);
    return 0;
}
#endif
