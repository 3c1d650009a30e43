#include "texpacks/pack_paths.h"

#include <string>

bool texpack_absolute_folder(std::string_view text, std::filesystem::path* out) {
    const std::u8string utf8(text.begin(), text.end());
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(utf8), ec);
    if (ec) return false;
    path = path.lexically_normal();
    // Its last component, not an empty one after the final separator.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    *out = std::move(path);
    return true;
}
