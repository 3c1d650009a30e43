// Fuzz entry of the Hashes.ini reader and the numeric name grammar: any bytes as the
// index of a flat pack holding one picture, 1-2.png. The index never fails the load;
// every value it keeps is one trimmed, non-empty line; and a text the grammar accepts
// gives numbers that come back from their own name.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "../fuzz/fuzz_folder.h"
#include "texpacks/hashes_pack.h"

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool name_round_trips(std::string_view text) {
    uint32_t first = 0, second = 0;
    if (!texpack_parse_numeric_stem(text, &first, &second)) return true;
    const size_t dash = text.find('-');
    if (dash == 0 || dash > 8 || text.find('-', dash + 1) != std::string_view::npos) return false;
    char name[32];
    std::snprintf(name, sizeof name, "%x-%X", first, second);
    uint32_t again_first = 0, again_second = 0;
    return texpack_parse_numeric_stem(name, &again_first, &again_second) && again_first == first &&
           again_second == second;
}

}  // namespace

bool fuzz_hashes_ini(const uint8_t* data, size_t size) {
    static const std::filesystem::path pack_dir = [] {
        const auto dir = fuzz_support::fuzz_folder() / "hashes";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "1-2.png") << "picture";
        return dir;
    }();
    const auto index = fuzz_support::write_input("hashes/Hashes.ini", data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HashesIndex table;
    texpack_parse_hashes_ini(index, &table);
    size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    if (table.size() > lines) return false;
    for (const auto& [key, value] : table)
        if (value.empty() || is_space(value.front()) || is_space(value.back()) || value.find('\n') != std::string::npos)
            return false;
    HashesPack* pack = nullptr;
    if (!texpack_load_hashes_pack(pack_dir.c_str(), &pack, nullptr, 0)) return false;
    const uint64_t key = texpack_hashes_key(1, 2);
    const auto value = table.find(key);
    const bool loaded = pack->index_entry_count == table.size() && pack->entries.size() == 1 &&
                        pack->entries.at(key).index_value == (value == table.end() ? "" : value->second);
    texpack_free_hashes_pack(pack);
    return loaded && name_round_trips(text);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_hashes_ini(data, size)) __builtin_trap();
    return 0;
}
#endif
