// Tree packs for the scan, dump and tracking tests: pack folders made on the disk, the
// scanned pack, a VRAM the tests paint, draw records, the dumps read back with libpng,
// and the texel digest worked out apart from the library.
#pragma once
#include <xxhash.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "png_read.h"
#include "temp_dir.h"
#include "texpacks/tree_pack.h"
#include "texpacks/tree_scan.h"
#include "vram_map.h"

namespace texpack_test {

struct TreeFree {
    void operator()(ReplacementTreePack* pack) const { texpack_free_replacement_tree(pack); }
};
using TreePtr = std::unique_ptr<ReplacementTreePack, TreeFree>;

struct Scanned {
    TreePtr pack;
    std::string error;
};

inline Scanned scan_tree(const std::string& root) {
    Scanned out;
    ReplacementTreePack* pack = nullptr;
    char error[256] = "untouched";
    const int ok = texpack_scan_replacements(root.c_str(), &pack, error, sizeof error);
    out.pack.reset(pack);
    if (!ok) out.error = error;
    return out;
}

struct TreeFolder {
    vt_test::TempDir dir;
    std::filesystem::path root = dir.path();

    // An empty file at `relative`, its folders made.
    std::filesystem::path file(const std::filesystem::path& relative, const std::string& bytes = "") const {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void folder(const std::filesystem::path& relative) const { std::filesystem::create_directories(root / relative); }
    std::filesystem::path dumps() const { return root / "dumps"; }
    // The pack of this folder with `yaml` as its config.yaml.
    TreePtr pack(const std::string& yaml = "") const {
        file("config.yaml", yaml);
        Scanned s = scan_tree(root.string());
        if (!s.pack) throw std::runtime_error("scan failed: " + s.error);
        return std::move(s.pack);
    }
    // The names in the dumps folder (none when it does not exist).
    std::set<std::string> dumped() const {
        std::error_code ec;
        if (!std::filesystem::is_directory(dumps(), ec)) return {};
        return vt_test::names_in(dumps().string());
    }
};

struct Vram {
    std::vector<uint16_t> texels = std::vector<uint16_t>(TEXPACK_VRAM_TEXELS, 0);
    uint16_t& at(uint32_t x, uint32_t y) { return texels[size_t(y) * TEXPACK_VRAM_WIDTH + x]; }
    uint16_t at(uint32_t x, uint32_t y) const { return texels[size_t(y) * TEXPACK_VRAM_WIDTH + x]; }
    const uint16_t* data() const { return texels.data(); }
    // Each halfword of the rectangle set to fill(column, row) within it.
    template <typename Fill>
    void paint(uint32_t x, uint32_t y, uint32_t width, uint32_t height, Fill fill) {
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < width; ++c) at(x + c, y + r) = uint16_t(fill(c, r));
    }
    // The rectangle's halfwords, row by row.
    std::vector<uint16_t> rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
        std::vector<uint16_t> out;
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < width; ++c) out.push_back(at(x + c, y + r));
        return out;
    }
    int track(ReplacementTreePack& pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
        return texpack_tree_track_upload(&pack, x, y, width, height, data(), texels.size());
    }
};

inline texpack_texpage_draw page_draw(const Vram& vram, uint8_t mode, uint16_t page_x, uint16_t page_y, uint8_t first_u,
                                      uint8_t last_u, uint8_t first_v, uint8_t last_v, uint16_t clut_x = 0,
                                      uint16_t clut_y = 0) {
    texpack_texpage_draw d;
    d.page_x = page_x;
    d.page_y = page_y;
    d.mode = mode;
    d.first_u = first_u;
    d.last_u = last_u;
    d.first_v = first_v;
    d.last_v = last_v;
    d.clut_x = clut_x;
    d.clut_y = clut_y;
    d.vram = vram.data();
    d.vram_texels = vram.texels.size();
    return d;
}

inline int note_draw(ReplacementTreePack& pack, const texpack_texpage_draw& d, int semi = 0,
                     std::string* message = nullptr) {
    char text[256] = "";
    const int result = texpack_tree_note_texpage_draw(&pack, &d, semi, text, sizeof text);
    if (message) *message = text;
    return result;
}

inline int drain(ReplacementTreePack& pack, std::string* message = nullptr) {
    char text[256] = "";
    const int result = texpack_tree_drain_dumps(&pack, text, sizeof text);
    if (message) *message = text;
    return result;
}

// xxHash's own XXH3-64 of the texels' bytes.
inline uint64_t reference_hash(const std::vector<uint16_t>& halfwords) {
    const std::vector<uint8_t> bytes = texel_bytes(halfwords);
    return XXH3_64bits(bytes.data(), bytes.size());
}

inline std::string hex16(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

// The 5-bit to 8-bit rule of the dumps, worked out apart: 31 255, 16 132, 1 8, 0 0.
inline uint32_t rgb_of(uint16_t colour) {
    auto widen = [](uint32_t five) { return (five * 255 + 15) / 31; };
    return widen(colour & 31) << 16 | widen((colour >> 5) & 31) << 8 | widen((colour >> 10) & 31);
}

// An RGBA picture whose pixels count up from `seed`.
inline std::shared_ptr<texpack::Image> counting_image(uint32_t width, uint32_t height, uint8_t seed) {
    auto image = std::make_shared<texpack::Image>();
    image->width = width;
    image->height = height;
    image->pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = uint8_t(seed + i);
    return image;
}

inline bool reads_back_as(const std::filesystem::path& path, const texpack::Image& image) {
    debug_test::Picture pic;
    return debug_test::read_png(path.string(), &pic) && pic.width == image.width && pic.height == image.height &&
           pic.rgba == image.pixels;
}

}  // namespace texpack_test
