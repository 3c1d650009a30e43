/*
 * Loads a folder of PNGs with two-number names into a table keyed by both numbers, and answers
 * simple questions about the result. texpack_load_hashes_pack runs load, which settles the root,
 * finds the image folder and its index file, reads the index, then enters the PNGs in sorted
 * order. Helpers give up by throwing, and the entry point turns that into a message and a 0. The
 * query functions accept a null pack.
 */
#include "texpacks/hashes_pack.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

#include "texpacks/pack_errors.h"
#include "texpacks/pack_paths.h"
#include "texpacks/pack_text.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// The extension may be in any case but the stem must match the grammar in full: "1A2B-index.PNG"
// gives 0x1A2B and 0xFFFFFFFF. Null outputs are fine when only the test matters.
bool is_numeric_png(const fs::path& name, uint32_t* first, uint32_t* second) {
    return texpack_lower_ascii(name.extension().string()) == ".png" &&
           texpack_parse_numeric_stem(name.stem().string(), first, second);
}

// One level of `folder`, in the file system's order; false when listing it failed.
template <typename Visit>
bool for_each_entry(const fs::path& folder, Visit visit) {
    // A visitor that returns false ends the walk early, which still counts as success. An error
    // while advancing ends the loop and is reported by the return value.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!visit(*it)) return true;
    }
    return !ec;
}

// An entry whose type cannot be read counts as not regular instead of throwing.
bool is_regular(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec);
}

// A non-empty argument wins over the environment variable, which is then not even read.
fs::path resolve_root(const char* argument) {
    std::string text = argument ? argument : "";
    if (text.empty()) {
        const char* env = std::getenv("MORVELANT_HD_TEXTURE_ROOT");
        if (!env || !*env) fail("HD asset root is unset (MORVELANT_HD_TEXTURE_ROOT)");
        text = env;
    }
    fs::path root;
    std::error_code ec;
    if (!texpack_absolute_folder(text, &root) || !fs::is_directory(root, ec)) fail("HD asset root is not a directory");
    return root;
}

// Stops at the first match. A folder that cannot be listed gives false, which sends load on to the
// nested layout.
bool holds_numeric_png(const fs::path& root) {
    bool found = false;
    for_each_entry(root, [&](const fs::directory_entry& e) {
        found = is_regular(e) && is_numeric_png(e.path().filename(), nullptr, nullptr);
        return !found;
    });
    return found;
}

// Here Hashes.ini must lie in the root itself. The folder's suffix is compared in lower case, and
// none or several matches fail the load rather than leave the choice to listing order.
fs::path nested_replacement_dir(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_regular_file(root / "Hashes.ini", ec))
        fail("no numeric PNGs or Hashes.ini + replacement directory found");
    std::vector<fs::path> found;
    for_each_entry(root, [&](const fs::directory_entry& e) {
        std::error_code type_ec;
        if (e.is_directory(type_ec) &&
            texpack_lower_ascii(e.path().filename().string()).ends_with("-texture-replacements"))
            found.push_back(e.path());
        return true;
    });
    if (found.size() != 1) fail("pack root must contain exactly one *-texture-replacements directory");
    return found[0].lexically_normal();
}

std::vector<fs::path> numeric_pngs(const fs::path& folder) {
    std::vector<fs::path> paths;
    const bool listed = for_each_entry(folder, [&](const fs::directory_entry& e) {
        if (is_regular(e) && is_numeric_png(e.path().filename(), nullptr, nullptr)) paths.push_back(e.path());
        return true;
    });
    if (!listed) fail("failed to scan replacement directory");
    if (paths.empty()) fail("replacement directory has no numeric PNGs");
    // Listing order varies between file systems; sorting makes the same file win a shared key each
    // time, which load relies on.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// FNV-1a over the sorted keys, each low byte first; 0 is kept for "no pack".
uint32_t pack_fingerprint(const HashesPack& pack) {
    // The map has no fixed order, so the keys are sorted to give equal sets of names equal
    // fingerprints. Paths, image contents and index values do not enter into it.
    std::vector<uint64_t> keys;
    keys.reserve(pack.entries.size());
    for (const auto& [key, entry] : pack.entries) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    uint32_t hash = 0x811C9DC5u;
    for (const uint64_t key : keys)
        for (int i = 0; i < 8; ++i) {
            hash ^= uint8_t(key >> (8 * i));
            hash *= 16777619u;
        }
    return hash ? hash : 1;
}

void load(HashesPack& pack, const char* argument) {
    const fs::path root = resolve_root(argument);
    fs::path folder, index;
    if (holds_numeric_png(root)) {
        folder = root;
        std::error_code ec;
        // With the PNGs directly in the root, the index may also lie one level up, as when the
        // root is itself the replacement folder. A missing index is no error and leaves `values`
        // empty.
        index = fs::is_regular_file(root / "Hashes.ini", ec) ? root / "Hashes.ini" : root.parent_path() / "Hashes.ini";
    } else {
        folder = nested_replacement_dir(root);
        index = root / "Hashes.ini";
    }
    pack.root = root.string();
    pack.replacement_dir = folder.string();
    HashesIndex values;
    texpack_parse_hashes_ini(index, &values);
    pack.index_entry_count = values.size();
    for (const fs::path& path : numeric_pngs(folder)) {
        uint32_t first = 0, second = 0;
        // The result can be ignored because numeric_pngs kept only names that parse.
        is_numeric_png(path.filename(), &first, &second);
        ++pack.numeric_png_count;
        const uint64_t key = texpack_hashes_key(first, second);
        // Keys compare numbers, not spelling: "01-2.png" and "1-2.png" share 0x0000000100000002.
        // The first sorts earlier and keeps its path, numeric_png_count becomes 2, ambiguous_count
        // 1, and no usable entry remains of the pair.
        auto [at, fresh] = pack.entries.try_emplace(key);
        HashesPackEntry& entry = at->second;
        if (!fresh) {
            // The file sorting first keeps the key.
            if (!entry.ambiguous) ++pack.ambiguous_count;
            entry.ambiguous = true;
            continue;
        }
        entry.first = first;
        entry.second = second;
        entry.path = path.lexically_normal().string();
        if (const auto value = values.find(key); value != values.end()) entry.index_value = value->second;
        pack.pack_hashes.insert(first);
    }
    // Must follow the loop, since it covers every key entered.
    pack.fingerprint = pack_fingerprint(pack);
}

}  // namespace

int texpack_load_hashes_pack(const char* root, HashesPack** out_pack, char* error, size_t error_size) {
    if (!out_pack) {
        texpack_report(error, error_size, "out_pack is null");
        return 0;
    }
    *out_pack = nullptr;
    // Declared outside the try so that the handler can free a partly loaded pack; it is still null
    // if the allocation itself threw. The caller's pointer is set only after load has finished.
    HashesPack* pack = nullptr;
    try {
        pack = new HashesPack;
        load(*pack, root);
    } catch (const std::exception& e) {
        delete pack;
        texpack_report(error, error_size, e.what());
        return 0;
    }
    *out_pack = pack;
    return 1;
}

void texpack_free_hashes_pack(HashesPack* pack) { delete pack; }

// The two texts are borrowed and end with the pack, so they must not be used after
// texpack_free_hashes_pack.
void texpack_hashes_pack_info(const HashesPack* pack, HashesPackInfo* info) {
    if (!info) return;
    *info = HashesPackInfo{};
    if (!pack) return;
    info->root = pack->root.c_str();
    info->replacement_dir = pack->replacement_dir.c_str();
    info->numeric_png_count = pack->numeric_png_count;
    // An ambiguous key still holds one entry, so taking the count away once per key cannot go
    // below zero.
    info->usable_entries = pack->entries.size() - pack->ambiguous_count;
    info->ambiguous_count = pack->ambiguous_count;
    info->index_entry_count = pack->index_entry_count;
}

// Looks at first numbers alone, so a number whose only entry is ambiguous still gives 1.
int texpack_hashes_pack_contains(const HashesPack* pack, uint32_t hash) {
    return pack && pack->pack_hashes.count(hash) ? 1 : 0;
}

// A result of 0 means there is no pack, since pack_fingerprint turns a hash of 0 into 1.
uint32_t texpack_hashes_pack_fingerprint(const HashesPack* pack) { return pack ? pack->fingerprint : 0; }
