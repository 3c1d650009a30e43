// A store folder of the HD store's tests and packs staged in it: asset files of known
// bytes and a manifest that names their real sizes and digests.
#pragma once
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"
#include "files.h"
#include "manifest_text.h"
#include "temp_dir.h"

namespace vt_test {

// Two movies whose bytes start with the seed: another seed, another manifest and pack id.
inline std::vector<std::string> pack_files(char seed) {
    return {std::string(3000, seed), std::string(1, seed) + std::string(777, 'm')};
}

struct HdStore {
    TempDir dir;
    std::filesystem::path store = std::filesystem::path(dir.path()) / "hd-movies";
    std::filesystem::path downloads = store / vantorque::movies::kHdDownloadsFolder;
    std::filesystem::path packs = store / vantorque::movies::kHdPacksFolder;

    HdStore() { std::filesystem::create_directories(downloads); }

    static vantorque::movies::Manifest manifest_of(const std::vector<std::string>& files) {
        std::vector<AssetKeys> assets;
        for (size_t i = 0; i < files.size(); ++i) {
            AssetKeys a = movie_keys(int(i));
            a["bytes"] = std::to_string(files[i].size());
            a["sha256"] = "\"" + vantorque::movies::sha256_hex(vantorque::movies::sha256_of_buffer(files[i].data(), files[i].size())) + "\"";
            assets.push_back(a);
        }
        return vantorque::movies::parse_hd_pack_manifest(manifest_text(assets));
    }

    // Writes the files into the folder under their asset names.
    static void fill(const std::filesystem::path& folder, const vantorque::movies::Manifest& m,
                     const std::vector<std::string>& files) {
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < files.size(); ++i) write_file(folder / vantorque::movies::hd_asset_file_name(m.assets[i]), files[i]);
    }

    static void write_file(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // downloads/<pack id> filled with the files.
    std::filesystem::path stage(const vantorque::movies::Manifest& m, const std::vector<std::string>& files) const {
        const auto folder = downloads / m.id;
        fill(folder, m, files);
        return folder;
    }

    std::set<std::string> pack_folders() const { return names_in(packs.string()); }
};

}  // namespace vt_test
