// texture-pack.toml: the games a pack declares it is for.
#include <string>
#include <system_error>
#include <vector>

#include "config/toml_read.h"
#include "texpacks/pack_install.h"
#include "texpacks/pack_paths.h"

namespace fs = std::filesystem;

// Bytes outside ASCII match none of the ranges and are dropped like punctuation, so an id without
// ASCII letters or digits becomes empty.
std::string texpack_normalise_game_id(std::string_view id) {
    std::string out;
    for (const char c : id) {
        if (c >= 'a' && c <= 'z')
            out += char(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

bool texpack_read_manifest(const fs::path& folder, std::string_view game_id) {
    const std::string wanted = texpack_normalise_game_id(game_id);
    const fs::path manifest = folder / "texture-pack.toml";
    std::error_code ec;
    const fs::file_status st = fs::status(manifest, ec);
    // An absent manifest is not an error; it leads to the folder name test at the end.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("cannot inspect texture-pack.toml", manifest, ec);
    if (fs::is_regular_file(st)) {
        const toml::value root = toml_read_file(manifest);
        for (const std::string& id : toml::find<std::vector<std::string>>(root, "game_ids"))
            if (texpack_normalise_game_id(id) == wanted) return true;
        // A manifest that does not list the game is final: the folder's name is not tried, even if
        // it would match.
        return false;
    }
    return texpack_normalise_game_id(texpack_utf8(folder.filename())) == wanted;
}
