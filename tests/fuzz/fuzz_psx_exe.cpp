// Fuzz entry of the PS-X EXE reader: any bytes as an executable. A refused file leaves a
// message; a taken one passes the layout check it was read with.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "config/psx_exe.h"

bool fuzz_psx_exe(const uint8_t* data, size_t size) {
    std::string message;
    const psx_exe_image image = psx_exe_from_buffer(std::span<const uint8_t>(data, size), message);
    if (size >= PSX_EXE_HEADER_SIZE) {
        std::string header_message;
        psx_exe_check_header(std::span<const uint8_t, PSX_EXE_HEADER_SIZE>(data, PSX_EXE_HEADER_SIZE),
                             header_message);
    }
    if (!image.valid) return !message.empty();
    std::string layout_message;
    return psx_exe_check_layout(image, layout_message);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_psx_exe(data, size)) __builtin_trap();
    return 0;
}
#endif
