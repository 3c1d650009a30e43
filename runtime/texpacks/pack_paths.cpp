/*
 * Converts pack paths between UTF-8 text and filesystem paths, and makes a folder given as text
 * absolute.
 */
#include "texpacks/pack_paths.h"

#include <string>

std::string texpack_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path texpack_path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool texpack_absolute_folder(std::string_view text, std::filesystem::path* out) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(texpack_path_from_utf8(text), ec);
    if (ec) return false;
    // Works on the text alone, without following links: /packs/x/../a/ becomes /packs/a/, whose
    // final separator the next step removes.
    path = path.lexically_normal();
    // Its last component, not an empty one after the final separator.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    *out = std::move(path);
    return true;
}
