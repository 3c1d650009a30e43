// Fuzz entry of the residency reader: any bytes applied to a session whose Hashes.ini pack
// (one picture, "1234abcd-0.png") tracks one upload over an all-zero VRAM. A refused blob
// leaves that upload as it was; an accepted one saves back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/image/png_write.h"
#include "texpacks/session/texpack_session.h"

namespace {

std::vector<uint16_t> vram(1024 * 512);

// The pack folder, made once per process.
bool start_session() {
    static int started = -1;
    if (started >= 0) return started == 1;
    started = 0;
    std::error_code ec;
    const auto root = std::filesystem::temp_directory_path(ec) / ("vt-fuzz-residency-" + std::to_string(getpid()));
    std::filesystem::create_directories(root, ec);
    if (FILE* f = std::fopen((root / "Hashes.ini").c_str(), "wb")) std::fclose(f);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    FILE* png = std::fopen((root / "1234abcd-0.png").c_str(), "wb");
    if (!png) return false;
    const bool written = write_png(png, pixel, 1, 1, 4);
    std::fclose(png);
    char message[256];
    if (!written || !texpack_session_reload(root.c_str(), 0, 0, message, sizeof message)) return false;
    texpack_set_vram(vram.data());
    started = 1;
    return true;
}

// The pack's tracking as the session saves it.
std::vector<uint8_t> saved() {
    uint8_t* blob = nullptr;
    size_t size = 0;
    if (!texpack_save_residency(&blob, &size)) return {};
    std::vector<uint8_t> out(blob, blob + size);
    std::free(blob);
    return out;
}

}  // namespace

bool fuzz_residency(const uint8_t* data, size_t size) {
    if (!start_session()) return false;
    texpack_reset_tracking();
    texpack_note_vram_upload(8, 8, 4, 4);
    const std::vector<uint8_t> before = saved();
    if (before.size() <= 16) return false;
    if (!texpack_load_residency(data, size)) return saved() == before;
    return saved() == std::vector<uint8_t>(data, data + size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_residency(data, size)) __builtin_trap();
    return 0;
}
#endif
