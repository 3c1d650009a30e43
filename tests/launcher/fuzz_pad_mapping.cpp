// Fuzz entry of input.ini's pad mapping: any bytes as the file. The sources read are
// written back so that they read the same, and a source given to one input is held by
// no other.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "launcher/controls/key_names.h"
#include "launcher/model/ini_lines.h"
#include "launcher/model/pad_mapping.h"

using namespace vantorque::launcher;

bool fuzz_pad_mapping(const uint8_t* data, size_t size) {
    PadMapping mapping(fuzz_support::write_input("input.ini", data, size));
    read_pad_mapping(mapping);
    if (!write_pad_mapping(mapping)) return false;
    PadMapping again(mapping.path);
    read_pad_mapping(again);
    if (again.sources != mapping.sources) return false;

    // The first line's text as a source for an input the first byte picks.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string source = bytes.substr(0, bytes.find('\n'));
    const std::string input = kPadInputNames[size ? data[0] % kMappedInputs : 0];
    again.assign(input, source);
    const std::string taken = to_lower_ascii(trim_blanks(source));
    if (again.sources[size ? data[0] % kMappedInputs : 0] != taken) return false;
    for (size_t i = 0; i < kMappedInputs; ++i) {
        if (kPadInputNames[i] == input) continue;
        for (const std::string& held : parse_pad_controls(again.sources[i]))
            if (held == taken) return false;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_pad_mapping(data, size)) __builtin_trap();
    return 0;
}
#endif
