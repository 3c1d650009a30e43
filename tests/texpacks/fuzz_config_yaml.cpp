// Fuzz entry of the config.yaml reader: any bytes as the file of a pack whose
// replacements folder holds one image, a.png, and one entry already. The reader reports
// problems and never throws (the table cannot fill up here); every entry it adds is a
// valid key naming a file inside the folder, and the options keep their stored ranges.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "texpacks/config_yaml.h"
#include "texpacks/tree_pack.h"

bool fuzz_config_yaml(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        const auto dir = fuzz_support::fuzz_folder() / "replacements";
        std::filesystem::create_directories(dir / "sub");
        std::ofstream(dir / "a.png") << "picture";
        std::ofstream(dir / "sub" / "b.PNG") << "picture";
        return dir;
    }();
    ReplacementTreePack pack;
    pack.replacement_dir = folder;
    TextureKey scanned;
    if (!texpack_parse_replacement_name("texupload-C16-00000000000000AA-16x8-0-0-4x4.png", &scanned)) return false;
    texpack_add_entry(pack, scanned, folder / "a.png");
    try {
        texpack_parse_config_yaml(pack, fuzz_support::write_input("config.yaml", data, size));
    } catch (const std::exception&) {
        return false;
    }
    const std::string inside = folder.string() + "/";
    for (const ReplacementEntry& e : pack.table.entries)
        if (!texpack_key_is_valid(e.key) || e.path.compare(0, inside.size(), inside) != 0 ||
            e.path.find("/../") != std::string::npos || !std::filesystem::is_regular_file(e.path))
            return false;
    const PackOptions& o = pack.options;
    // The text stops growing once past its cap; a message holds at most a line's key.
    const bool capped = pack.errors.text.size() <= TEXPACK_ERROR_TEXT_CAP + 2 + TEXPACK_CONFIG_MAX_LINE + 64;
    return capped && (pack.errors.count > 0 || pack.errors.text.empty()) &&
           pack.table.entries[0].path == (folder / "a.png").string() && pack.table.ambiguous_count == 0 &&
           o.max_hash_cache_entries <= 4096 && o.max_hash_cache_vram_usage <= 64 * TEXPACK_MIB &&
           o.max_replacement_cache_vram_usage <= 64 * TEXPACK_MIB;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_config_yaml(data, size)) __builtin_trap();
    return 0;
}
#endif
