/* A pack root given as text, as both pack layouts read it. */
#ifndef MORVELANT_TEXPACKS_PACK_PATHS_H
#define MORVELANT_TEXPACKS_PACK_PATHS_H
#include <filesystem>
#include <string>
#include <string_view>

/* The text (UTF-8) as an absolute, lexically normal path naming the folder itself, so
 * that "/packs/a/" gives /packs/a; false when it cannot be made absolute. */
bool texpack_absolute_folder(std::string_view text, std::filesystem::path* out);

/* Pack paths are kept as UTF-8 text. */
std::string texpack_utf8(const std::filesystem::path& path);
std::filesystem::path texpack_path_from_utf8(std::string_view text);

#endif
