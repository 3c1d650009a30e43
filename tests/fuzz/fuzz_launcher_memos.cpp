// Fuzz entry of the launcher's memo files: any bytes as the verified memo and as the known
// memo of a two-sector image. A verified memo counts only with two 64-character words; a
// check with any known memo still finds the one revision and leaves a memo that is either
// the one it trusted or the right one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "launcher/disc/disc_verify.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

bool fuzz_launcher_memos(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string image(2 * 2352, 'v');
    static const fs::path bin = [&] {
        const fs::path path = fuzz_support::fuzz_folder() / "memo.bin";
        std::ofstream(path, std::ios::binary) << image;
        return path;
    }();
    static const std::vector<SupportedDisc> table = {{"SLUS-09921", "t", image.size(), sha256_hex(image), "game.toml"}};

    fuzz_support::write_input("memo.bin.verified", data, size);
    const VerifiedMarker marker = read_verified_marker(bin);
    if (marker.present) {
        if (marker.file_digest.size() != 64 || marker.disc_digest.size() != 64) return false;
        if (bytes.find(marker.file_digest) == std::string::npos || bytes.find(marker.disc_digest) == std::string::npos)
            return false;
    }
    for (const std::string& word : memo_words(bytes, 4))
        if (word.empty() || word.find_first_of(" \t\n\v\f\r") != std::string::npos) return false;

    fuzz_support::write_input("memo.bin.known", data, size);
    const CancelFlag cancel{false};
    const VerifiedDisc result = check_disc_image(bin, cancel, {}, table);
    if (result.disc != &table[0] || result.image != bin) return false;
    const std::string right = file_identity(bin) + " SLUS-09921 " + table[0].sha256 + "\n";
    const std::string left = read_all(known_marker_path(bin));
    if (left == right) return true;
    // Trusted as it was: its four words are the right ones.
    return left == bytes && memo_words(bytes, 4) == memo_words(right, 4);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_launcher_memos(data, size)) __builtin_trap();
    return 0;
}
#endif
