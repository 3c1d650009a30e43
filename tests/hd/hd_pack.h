// An HD pack store made by a test: intro pictures encoded by stb_image_write and movie
// files of the test's own bytes, a manifest naming their real sizes and digests, installed
// as the launcher installs it; and a program folder with a plug-in, or none.
#pragma once
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"
#include "manifest_text.h"
#include "temp_dir.h"

namespace hd_test {

namespace fs = std::filesystem;

// rgba rows from the top; every pixel the same.
inline std::string png_of(uint32_t width, uint32_t height, uint32_t rgba = 0xFF204060u) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c) pixels[i + c] = uint8_t(rgba >> (24 - 8 * c));
    std::string out;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    stbi_write_png_to_func(append, &out, int(width), int(height), 4, pixels.data(), int(width * 4));
    return out;
}

inline std::string jpeg_of(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 3, 0x80);
    std::string out;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    stbi_write_jpg_to_func(append, &out, int(width), int(height), 3, pixels.data(), 90);
    return out;
}

inline std::string digest_of(const std::string& bytes) {
    namespace m = vantorque::movies;
    return m::sha256_hex(m::sha256_of_buffer(bytes.data(), bytes.size()));
}

struct PackFile {
    vt_test::AssetKeys keys;
    std::string bytes;
};

inline PackFile intro_file(int slot, const std::string& language, uint32_t width, uint32_t height,
                           uint32_t rgba = 0xFF204060u) {
    PackFile f{vt_test::intro_keys(slot, language), png_of(width, height, rgba)};
    f.keys["width"] = std::to_string(width);
    f.keys["height"] = std::to_string(height);
    return f;
}

// A movie of the fake plug-in: any bytes.
inline PackFile movie_file(int id, const std::string& language, int frames, int first_frame = 0,
                           std::string bytes = std::string(64, 'M'), int width = 320, int height = 180, int fps = 30) {
    PackFile f{vt_test::movie_keys(id, language), std::move(bytes)};
    f.keys["frames"] = std::to_string(frames);
    f.keys["first_frame"] = std::to_string(first_frame);
    f.keys["width"] = std::to_string(width);
    f.keys["height"] = std::to_string(height);
    f.keys["fps"] = std::to_string(fps);
    return f;
}

struct HdPack {
    vt_test::TempDir dir;
    fs::path root{dir.path()};
    fs::path store{root / "hd-movies"};
    fs::path program{root / "program"};
    fs::path folder;  // the installed pack's

    HdPack() {
        fs::create_directories(store / vantorque::movies::kHdDownloadsFolder);
        fs::create_directories(program);
    }

    // The plug-in copied into hd-codec of the program folder.
    void plugin(const char* library) const {
        fs::create_directories(program / "hd-codec");
        fs::copy_file(library, program / "hd-codec" / "VantorqueMovieDecoder.so", fs::copy_options::overwrite_existing);
    }

    // Installed and active; `damage` replaces a file's bytes after the digests were taken.
    vantorque::movies::Manifest install(std::vector<PackFile> files) {
        namespace m = vantorque::movies;
        std::vector<vt_test::AssetKeys> assets;
        for (PackFile& f : files) {
            f.keys["bytes"] = std::to_string(f.bytes.size());
            f.keys["sha256"] = "\"" + digest_of(f.bytes) + "\"";
            assets.push_back(f.keys);
        }
        const m::Manifest manifest = m::parse_hd_pack_manifest(vt_test::manifest_text(assets));
        const fs::path staging = store / m::kHdDownloadsFolder / manifest.id;
        fs::create_directories(staging);
        for (size_t i = 0; i < files.size(); ++i) write(staging / m::hd_asset_file_name(manifest.assets[i]), files[i].bytes);
        m::install_hd_pack(store, staging, manifest, nullptr);
        folder = store / m::kHdPacksFolder / m::read_active_hd_pack(store);
        return manifest;
    }

    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
};

}  // namespace hd_test
