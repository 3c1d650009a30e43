/*
 * Decides whether a chosen folder can be used as a texture pack. The folder is resolved, a single
 * pack for the game is searched for in it, the tree scanner loads that pack, and then the pictures
 * on disk are decoded one by one and their number is compared with the scanner's entries. The
 * steps stop by throwing; texpack_install_from_folder catches that and turns it into the message,
 * and it makes sure path holds text only after a full success.
 */
#include "texpacks/pack_install.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "texpacks/image_decode.h"
#include "texpacks/pack_errors.h"
#include "texpacks/pack_paths.h"
#include "texpacks/texture_key.h"
#include "texpacks/tree_pack.h"
#include "texpacks/tree_scan.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNothing = "No texture pack installed";

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

struct TreeFree {
    void operator()(ReplacementTreePack* pack) const { texpack_free_replacement_tree(pack); }
};

// The replacements test comes first, so a manifest that would make the reader throw is not even
// opened in a folder without that subfolder. A failed lookup of the subfolder counts as no.
bool is_candidate(const fs::path& folder, std::string_view game_id) {
    std::error_code ec;
    return fs::is_directory(folder / "replacements", ec) && texpack_read_manifest(folder, game_id);
}

// The selected folder when it is a pack for the game, else the one pack below it.
fs::path find_pack(const fs::path& selected, const std::string& game_id) {
    if (is_candidate(selected, game_id)) return selected;
    std::vector<fs::path> found;
    uint64_t visited = 0;
    for (fs::recursive_directory_iterator it(selected), end; it != end; ++it) {
        if (++visited > TEXPACK_INSTALL_MAX_VISITED) fail("Folder scan limit reached; select the pack folder itself.");
        const fs::directory_entry& entry = *it;
        if (entry.is_symlink() || !entry.is_directory()) continue;
        const fs::path name = entry.path().filename();
        // depth() is 0 for direct children, so folders at depths 0 to 3 can be candidates; those
        // at depth 4 are counted as visited but neither tested nor opened. Leaving replacements
        // and dumps closed keeps their pictures from using up the visit limit.
        if (it.depth() > TEXPACK_INSTALL_MAX_DEPTH || name == "replacements" || name == "dumps") {
            it.disable_recursion_pending();
            continue;
        }
        // The search still goes on inside a match, so a pack nested in another makes two and the
        // choice is refused.
        if (is_candidate(entry.path(), game_id)) found.push_back(entry.path());
    }
    if (found.empty())
        fail("Incompatible or unidentified pack: no target for " + game_id +
             ". Select a matching game-ID folder or a pack declaring game_ids in texture-pack.toml.");
    if (found.size() > 1) fail("Several compatible packs found; select the desired pack folder.");
    return found[0];
}

void check_scan(ReplacementTreePack& pack) {
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(&pack, &info);
    if (info.messages && *info.messages) fail(info.messages);
    if (info.ambiguous_count) fail("Ambiguous replacement names.");
}

// For a 64 x 32 key, a 256 x 128 image gives 4 on both axes and fits; 256 x 64 gives 4 and 2 and
// is refused, as is 32 x 16, which leaves remainders. Both key sizes must be nonzero.
bool whole_scale(const texpack::Image& image, const TextureKey& key) {
    return image.width % key.width == 0 && image.height % key.height == 0 &&
           image.width / key.width == image.height / key.height;
}

// Every picture below the replacements folder read, decoded and checked; their count.
uint64_t check_pictures(const fs::path& folder) {
    uint64_t pictures = 0, total = 0;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const fs::directory_entry& entry = *it;
        // Tested before is_regular_file, which follows links and would take a linked file for a
        // plain one.
        if (entry.is_symlink()) fail("Linked replacement files are not supported.");
        if (!entry.is_regular_file()) continue;
        const std::string name = texpack_utf8(entry.path().filename());
        if (!texpack_is_image_extension(name)) continue;
        TextureKey key;
        if (!texpack_parse_replacement_name(name.c_str(), &key)) fail("Invalid replacement filename: " + name);
        const uint64_t size = entry.file_size();
        total += size;
        if (size < 1 || size > TEXPACK_MAX_ENCODED_IMAGE || total > TEXPACK_INSTALL_MAX_TOTAL ||
            ++pictures > TEXPACK_INSTALL_MAX_PICTURES)
            fail("Replacement image exceeds installer limits.");
        std::vector<uint8_t> bytes;
        texpack::Image image;
        std::string why;
        // why stays empty when the read fails, so the message then ends after the colon.
        if (!texpack_read_image_file(entry.path(), &bytes) ||
            !texpack_decode_image(bytes.data(), bytes.size(), TEXPACK_MAX_DECODED_IMAGE, &image, &why))
            fail("Invalid image " + name + ": " + why);
        if (!whole_scale(image, key)) fail("Replacement image has an incompatible scale: " + name);
    }
    return pictures;
}

// The install's steps; a plain result (no prefix) for what is not an error, and the
// rest thrown.
std::optional<std::string> install(const char* text, const std::string& game_id, char* path, size_t path_size,
                                   std::string* status) {
    if (!text || !*text) return kNothing;
    fs::path selected;
    if (!texpack_absolute_folder(text, &selected))
        throw fs::filesystem_error("cannot resolve the selected folder", texpack_path_from_utf8(text),
                                   std::make_error_code(std::errc::invalid_argument));
    std::error_code ec;
    const fs::file_status st = fs::status(selected, ec);
    // A missing folder is left for the plain answer below; other lookup failures are thrown.
    if (ec && st.type() != fs::file_type::not_found) throw fs::filesystem_error("status", selected, ec);
    if (!fs::is_directory(st)) return "No texture pack installed - selected folder is missing.";
    // Picking the replacements folder itself means the pack around it.
    if (selected.filename() == "replacements") selected = selected.parent_path();

    const fs::path folder = find_pack(selected, game_id);
    char error[1024] = "";
    ReplacementTreePack* scanned = nullptr;
    if (!texpack_scan_replacements(texpack_utf8(folder).c_str(), &scanned, error, sizeof error)) fail(error);
    const std::unique_ptr<ReplacementTreePack, TreeFree> pack(scanned);
    check_scan(*pack);
    const uint64_t pictures = check_pictures(pack->replacement_dir);
    if (pictures == 0) return kNothing;
    // The scan and the walk count separately; 10 pictures against 9 entries, say, means that a
    // file did not get an entry of its own.
    if (pictures != pack->table.entries.size()) fail("Incomplete or aliased pack: replacement/image counts differ.");

    const std::string absolute = texpack_utf8(folder);
    // The extra byte is the terminator; without this test the report below would cut the path
    // short silently.
    if (!path || path_size < absolute.size() + 1) fail("Selected path is too long.");
    texpack_report(path, path_size, absolute);
    *status = "Installed - " + std::to_string(pictures) + " validated images; target " + game_id +
              ". Asset coverage depends on the pack.";
    return std::nullopt;
}

}  // namespace

int texpack_install_from_folder(const char* folder, const char* game_id, char* path, size_t path_size,
                                char* message, size_t message_size) {
    if (path && path_size) path[0] = 0;
    std::string text;
    std::optional<std::string> plain;
    try {
        plain = install(folder, game_id ? game_id : "", path, path_size, &text);
    } catch (const std::exception& e) {
        plain = std::string("Not installed - ") + e.what();
    } catch (...) {
        plain = "Not installed - unknown error";
    }
    if (path && path_size && plain) path[0] = 0;
    texpack_report(message, message_size, plain ? *plain : text);
    return plain ? 0 : 1;
}
