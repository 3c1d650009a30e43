// Fuzz entry of the launcher's CUE validation: any bytes as a sheet beside a one-sector
// image. A sheet that validates names a file; the sheet read from disk ends the same way
// as its text, and a resolved name is a regular file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz_folder.h"
#include "launcher/disc/disc_images.h"

namespace fs = std::filesystem;

bool fuzz_launcher_cue(const uint8_t* data, size_t size) {
    static const bool image = [] {
        std::ofstream(fuzz_support::fuzz_folder() / "a.bin", std::ios::binary) << std::string(2352, 'x');
        return true;
    }();
    (void)image;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string name, text_failure;
    try {
        name = vantorque::launcher::validate_cue_text(text);
        if (name.empty() || name.find('\n') != std::string::npos) return false;
    } catch (const std::runtime_error& e) {
        text_failure = e.what();
    }
    const fs::path sheet = fuzz_support::write_input("sheet.cue", data, size);
    try {
        const fs::path file = vantorque::launcher::open_disc_candidate(sheet);
        if (!text_failure.empty() || !fs::is_regular_file(file)) return false;
    } catch (const fs::filesystem_error&) {
        return text_failure.empty();
    } catch (const std::runtime_error& e) {
        const std::string failure = e.what();
        if (size > 65536) return failure == "The CUE is too large or invalid";
        if (!text_failure.empty()) return failure == text_failure;
        return failure.rfind("The image named by the CUE is missing", 0) == 0;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_launcher_cue(data, size)) __builtin_trap();
    return 0;
}
#endif
