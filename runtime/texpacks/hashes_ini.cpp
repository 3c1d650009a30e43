// The two-number names of a Hashes.ini pack and its index file. One grammar serves both,
// so that an index line names a file by the same key the file's name gives.
#include <fstream>
#include <iterator>

#include "texpacks/hashes_pack.h"
#include "texpacks/pack_text.h"

namespace {

bool parse_hex32(std::string_view text, uint32_t* out) {
    return !text.empty() && text.size() <= 8 && texpack_parse_u32(text, out, 16);
}

std::string_view trim_spaces(std::string_view text) { return texpack_trim(text, TEXPACK_C_SPACES); }

}  // namespace

bool texpack_parse_numeric_stem(std::string_view text, uint32_t* first, uint32_t* second) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos) return false;
    uint32_t left = 0, right = 0;
    if (!parse_hex32(text.substr(0, dash), &left)) return false;
    const std::string_view variant = text.substr(dash + 1);
    if (variant.size() == 5 && texpack_lower_ascii(std::string(variant)) == "index")
        right = TEXPACK_INDEX_VARIANT;
    else if (!parse_hex32(variant, &right))
        return false;
    if (first) *first = left;
    if (second) *second = right;
    return true;
}

void texpack_parse_hashes_ini(const std::filesystem::path& path, HashesIndex* table) {
    if (!table) return;
    // Only a regular file is read: a folder, a pipe or a device there is no index.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        return;  // unreadable: no index
    }
    TexpackLines lines(text);
    std::string_view line;
    while (lines.next(&line)) {
        line = trim_spaces(line);
        if (line.empty() || line[0] == '#' || line[0] == '[') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        uint32_t first = 0, second = 0;
        if (!texpack_parse_numeric_stem(trim_spaces(line.substr(0, equals)), &first, &second)) continue;
        const std::string_view value = trim_spaces(line.substr(equals + 1));
        if (!value.empty()) (*table)[texpack_hashes_key(first, second)] = std::string(value);
    }
}
