/* Installing a texture pack: the folder a player chose must hold exactly one replacement
 * tree pack meant for the running game, and every picture in it must have a valid name,
 * decode, and fit the installer's limits. Nothing is copied or written; the mod runtime
 * keeps the folder's path and hands it to the texture-pack session. */
#ifndef MORVELANT_TEXPACKS_PACK_INSTALL_H
#define MORVELANT_TEXPACKS_PACK_INSTALL_H
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

constexpr uint64_t TEXPACK_INSTALL_MAX_VISITED = 4096;  // entries searched for a pack
constexpr int TEXPACK_INSTALL_MAX_DEPTH = 3;            // of the folders opened in the search
constexpr uint64_t TEXPACK_INSTALL_MAX_PICTURES = 65536;
constexpr uint64_t TEXPACK_INSTALL_MAX_TOTAL = uint64_t(1) << 32;  // bytes of all picture files

/* 1 with the pack folder's absolute path (UTF-8) in `path` and the status line in
 * `message`; 0 with the reason in `message`. Both are written with snprintf semantics.
 * Never throws. */
int texpack_install_from_folder(const char* folder, const char* game_id, char* path, size_t path_size,
                                char* message, size_t message_size);

/* Whether the folder is a pack for the game: by texture-pack.toml's game_ids when the
 * folder holds that file, else by the folder's own name. Throws the TOML reader's error
 * for a manifest that does not parse or lacks an array of strings game_ids, and a
 * filesystem error when the manifest cannot be looked at. */
bool texpack_read_manifest(const std::filesystem::path& folder, std::string_view game_id);

/* Only ASCII letters, upper-cased, and digits are kept: ABCD-12345, abcd_123.45 and
 * ABCD12345 are one game. */
std::string texpack_normalise_game_id(std::string_view id);

#endif
