// A PS-X EXE guest fixture read for side-loading: its entry, stack, text and where the
// text lies (physical).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/psx_exe.h"

namespace vt_test {

struct GuestExe {
    uint32_t entry = 0, load = 0, stack = 0;
    std::vector<uint8_t> text;
};

// All zero when the file is not a valid PS-X EXE.
inline GuestExe read_guest_exe(const std::string& path) {
    std::string message;
    const psx_exe_image image = psx_exe_from_file(path, message);
    GuestExe e;
    if (!image.valid) return e;
    const std::span<const uint8_t, PSX_EXE_HEADER_SIZE> header(image.header);
    e.entry = psx_exe_word(header, PSX_EXE_OFF_ENTRY);
    e.load = psx_exe_word(header, PSX_EXE_OFF_LOAD) & 0x1FFFFFFF;
    e.stack = psx_exe_word(header, PSX_EXE_OFF_STACK_BASE);
    e.text = image.text;
    return e;
}

}  // namespace vt_test
