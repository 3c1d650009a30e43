// Fuzz entry of the texture-pack.toml reader: any bytes as the manifest of a pack folder
// named ABCD-12345 that holds one good picture. The reader answers or throws a standard
// exception, and the install agrees with it: a manifest naming the game installs the
// pack, one that does not finds no target, and one that fails gives its error behind
// "Not installed - ".
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "texpacks/pack_install.h"

namespace {

// A 1 x 1 PNG (stb_image_write's) for the region of the name below.
const uint8_t kPixel[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x5E, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x35, 0x06, 0x7B, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

const char* const kGame = "ABCD-12345";

}  // namespace

bool fuzz_pack_manifest(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        const auto dir = fuzz_support::fuzz_folder() / kGame;
        std::filesystem::create_directories(dir / "replacements");
        fuzz_support::write_input("ABCD-12345/replacements/texupload-C16-00000000000000AA-1x1-0-0-1x1.png", kPixel,
                                  sizeof kPixel);
        return dir;
    }();
    fuzz_support::write_input("ABCD-12345/texture-pack.toml", data, size);
    std::optional<bool> accepted;
    std::string error;
    try {
        accepted = texpack_read_manifest(folder, kGame);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        return false;
    }
    char path[4096], message[1024];
    const int ok = texpack_install_from_folder(folder.c_str(), kGame, path, sizeof path, message, sizeof message);
    const std::string text = message;
    if (!accepted) return ok == 0 && text == ("Not installed - " + error).substr(0, sizeof message - 1);
    if (*accepted)
        return ok == 1 && path == folder.string() &&
               text == "Installed - 1 validated images; target ABCD-12345. Asset coverage depends on the pack.";
    return ok == 0 && text.starts_with("Not installed - Incompatible or unidentified pack: no target for ");
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_pack_manifest(data, size)) __builtin_trap();
    return 0;
}
#endif
