/*
 * Builds a pack from a folder on disk, reports on it and destroys it. A load first settles the
 * pack's folders, then walks the replacements tree for candidate files, sorts them, enters each
 * name that parses in the table and reads the configuration last. Steps that cannot go on throw,
 * and the public entry point turns that into a message and deletes the half-built pack; a bad
 * single file only adds to the pack's error list. The report mixes fields of the pack itself with
 * counters shared with the writer, which are read under the writer's lock.
 */
#include "texpacks/tree_scan.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "texpacks/config_yaml.h"
#include "texpacks/pack_paths.h"
#include "texpacks/pack_text.h"
#include "texpacks/texture_key.h"
#include "texpacks/tree_pack.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// Files without one of these prefixes are passed over silently, while a file that has one and
// turns out unusable is counted as an error.
bool is_candidate_name(const std::string& name) {
    return name.starts_with("texupload-") || name.starts_with("texpage-") || name.starts_with("vram-write-");
}

// Accepts either folder: both /packs/game and /packs/game/Replacements give the root /packs/game
// and the dumps folder /packs/game/dumps. The given spelling of the replacements folder is kept,
// which matters where file names are case-sensitive.
void locate(ReplacementTreePack& pack, const char* text) {
    fs::path given;
    if (!texpack_absolute_folder(text, &given)) fail("texture pack root is not a directory");
    std::error_code ec;
    const fs::file_status st = fs::status(given, ec);
    // A root that does not exist (or cannot be looked at) loads with no replacements.
    if (!ec && fs::exists(st) && !fs::is_directory(st)) fail("texture pack root is not a directory");
    fs::path root = given;
    if (texpack_lower_ascii(texpack_utf8(given.filename())) == "replacements") {
        pack.replacement_dir = given;
        root = given.parent_path();
    } else {
        pack.replacement_dir = given / "replacements";
    }
    pack.root = texpack_utf8(root);
    pack.dumps_dir = root / "dumps";
}

// The candidate files of the tree, in the file system's order.
std::vector<fs::path> walk(ReplacementTreePack& pack) {
    std::vector<fs::path> found;
    std::error_code ec;
    const fs::file_status st = fs::status(pack.replacement_dir, ec);
    // A missing folder, or a plain file in its place, gives an empty list; another error in
    // looking at it fails the load.
    if (!fs::is_directory(st)) {
        if (ec && ec != std::errc::no_such_file_or_directory)
            fail("cannot inspect replacement directory: " + ec.message());
        return found;
    }
    uint64_t visited = 0;
    // Links to folders are not followed, as the option for that is not given, so a link back up
    // the tree cannot make the walk go round.
    fs::recursive_directory_iterator it(pack.replacement_dir, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Folders and unrelated files count too, so this bounds the time spent on a huge tree that
        // holds few candidates.
        if (++visited > TEXPACK_SCAN_MAX_VISITED) fail("texture replacement directory scan limit exceeded");
        const fs::directory_entry& entry = *it;
        std::error_code type_ec;
        // Depth 0 is the replacements folder itself. Each entry met at depth 16 adds an error and
        // a folder there is not entered, but a file there can still become a candidate.
        if (it.depth() >= TEXPACK_SCAN_MAX_DEPTH) {
            texpack_add_pack_error(pack, "replacement nesting exceeds 16 levels");
            if (entry.is_directory(type_ec)) it.disable_recursion_pending();
        }
        if (!entry.is_regular_file(type_ec)) continue;
        const std::string name = texpack_utf8(entry.path().filename());
        if (!is_candidate_name(name)) continue;
        if (!texpack_is_image_extension(name)) {
            texpack_add_pack_error(pack, "unsupported replacement image format");
            continue;
        }
        if (found.size() >= TEXPACK_SCAN_MAX_FILES) fail("texture replacement file limit (262144) exceeded");
        found.push_back(entry.path());
    }
    // An error of the iterator also ends the loop, so it has to be told from a normal end here;
    // otherwise half a tree would load as if it were whole.
    if (ec) fail("cannot scan replacement directory: " + ec.message());
    return found;
}

void load(ReplacementTreePack& pack, const char* text) {
    locate(pack, text);
    std::vector<fs::path> files = walk(pack);
    // Only this order decides which of several files of one canonical name wins.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        TextureKey key;
        if (!texpack_parse_replacement_name(texpack_utf8(path.filename()).c_str(), &key))
            texpack_add_pack_error(pack, "invalid or unsupported replacement filename");
        else
            texpack_add_entry(pack, key, path);
    }
    texpack_parse_config_yaml(pack, texpack_path_from_utf8(pack.root) / "config.yaml");
}

// Empty messages leave no separator behind: "a", "" and "b" join to "a; b".
void join_message(std::string& text, const std::string& message) {
    if (message.empty()) return;
    if (!text.empty()) text += "; ";
    text += message;
}

}  // namespace

int texpack_scan_replacements(const char* root, ReplacementTreePack** out_pack, char* error, size_t error_size) {
    if (out_pack) *out_pack = nullptr;
    if (!out_pack || !root || !*root) {
        texpack_report(error, error_size, "texture pack root is unset");
        return 0;
    }
    // Declared outside the try so that both handlers can delete it; it is still null there when
    // the constructor itself throws.
    ReplacementTreePack* pack = nullptr;
    try {
        pack = new ReplacementTreePack;
        load(*pack, root);
    } catch (const std::exception& e) {
        delete pack;
        texpack_report(error, error_size, e.what());
        return 0;
    } catch (...) {
        delete pack;
        texpack_report(error, error_size, "texture pack allocation failed");
        return 0;
    }
    *out_pack = pack;
    return 1;
}

void texpack_free_replacement_tree(ReplacementTreePack* pack) {
    if (!pack) return;
    // The result is ignored, since the pack goes either way; the drain gives queued dumps their
    // chance to reach the disk.
    texpack_tree_drain_dumps(pack, nullptr, 0);
    delete pack;
}

void texpack_replacement_tree_info(ReplacementTreePack* pack, ReplacementTreeInfo* info) {
    if (!info) return;
    *info = ReplacementTreeInfo{};
    if (!pack) return;
    // Rebuilding this string ends the life of the messages pointer handed out by the previous
    // call, so callers must copy a text they want to keep.
    pack->messages = pack->errors.text;
    join_message(pack->messages, pack->last_error);
    {
        std::lock_guard<std::mutex> hold(pack->writer.lock);
        join_message(pack->messages, pack->writer.error);
        info->decoded_images = pack->writer.decoded_images;
        info->decode_evictions = pack->writer.decode_evictions;
        info->decoded_bytes = pack->writer.decoded_bytes;
    }
    info->root = pack->root.c_str();
    info->messages = pack->messages.c_str();
    info->entry_count = pack->table.entries.size();
    info->ambiguous_count = pack->table.ambiguous_count;
    info->pack_error_count = pack->errors.count;
    info->dumped_textures = pack->dumps_queued;
    for (const SourcePtr& s : pack->sources) {
        if (!s->changed || s->uses.empty()) continue;
        ++info->pending_dump_sources;
        info->pending_dump_uses += s->uses.size();
    }
    info->snapshot_bytes = pack->source_bytes;
}
