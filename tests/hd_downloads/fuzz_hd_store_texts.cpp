// Fuzz entry of the small texts the downloader reads back from the store: the first byte
// picks "catalog.cache", "active" or an ".etag" file, the rest is its content. Whatever is
// taken is exactly what the file holds and keeps its rules; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_folder.h"
#include "launcher/hd/hd_asset_fetch.h"
#include "launcher/hd/hd_catalog.h"
#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"
#include "platform/http/http_headers.h"

bool fuzz_hd_store_texts(const uint8_t* data, size_t size) {
    using namespace vantorque::movies;
    if (size == 0) return true;
    const std::string address = "http://127.0.0.1:8080/manifest.toml";
    const std::filesystem::path store = fuzz_support::fuzz_folder() / "hd-movies";
    std::filesystem::create_directories(store);
    const char* names[] = {kHdCatalogCache, kHdActiveFile, "movie-English-0.mp4.etag"};
    for (const char* name : names) std::filesystem::remove(store / name);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* name = names[data[0] % 3];
    fuzz_support::write_input(("hd-movies/" + std::string(name)).c_str(), data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const auto catalog = read_cached_catalog(store, address);
        if (!catalog) return true;
        return text == address + "\n" + catalog->id + "\n" + catalog->text &&
               catalog->id == sha256_hex(sha256_of_buffer(catalog->text.data(), catalog->text.size()));
    }
    case 1: {
        const std::string active = read_active_hd_pack(store);
        // No packs folder: nothing is installed, whatever "active" says.
        return (active.empty() || (active == text && is_hd_pack_folder_name(active))) && !read_installed_hd_pack(store);
    }
    default: {
        const std::string tag = read_etag_file(store / name);
        return tag.empty() || (tag == text && vantorque::http::http_if_range_tag(tag));
    }
    }
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_hd_store_texts(data, size)) __builtin_trap();
    return 0;
}
#endif
