// The preload's parallel speed-up: 64 PNG pictures of 512 x 512 in a replacement tree
// pack, preloaded with 4 workers and with 1, each the best of a few fresh packs. Prints
// the time with 4 over the time with 1; on a machine of 4 hardware threads it should be
// at most 0.6. Then the upload hook's cost: 64 x 64 uploads through GP0 and the software
// renderer with a session whose two packs track them (replacements and dumping on)
// over the same uploads without a session; it should be at most 1.5.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "image_fixture.h"
#include "key_fixtures.h"
#include "temp_dir.h"
#include "texpacks/preload.h"
#include "texpacks/preload_pool.h"
#include "texpacks/session/texpack_session.h"
#include "texpacks/tree_pack.h"
#include "texpacks/tree_scan.h"

namespace {

constexpr int kPictures = 64;
constexpr uint32_t kSide = 512;
constexpr int kRounds = 3;

// Noise over a gradient, so that the pictures compress as photographs do, not better.
texpack::Image photo_like() {
    texpack::Image image = texpack_test::gradient(kSide, kSide);
    uint32_t state = 0x9E3779B9u;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        if (i % 4 != 3) image.pixels[i] = uint8_t(image.pixels[i] + (state & 15));
    }
    return image;
}

double preload_seconds(const std::filesystem::path& root, unsigned workers) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        ReplacementTreePack* pack = nullptr;
        char error[256] = "";
        if (!texpack_scan_replacements(root.c_str(), &pack, error, sizeof error)) throw std::runtime_error(error);
        texpack_preload_stats stats;
        const auto start = std::chrono::steady_clock::now();
        const int result = texpack_preload_replacement_tree(pack, TEXPACK_PRELOAD_BUDGET, workers, &stats);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        texpack_free_replacement_tree(pack);
        if (result != 1 || stats.preloaded != kPictures) throw std::runtime_error("the preload did not complete");
        if (seconds < best) best = seconds;
    }
    return best;
}

constexpr int kUploads = 8192;
constexpr int kSideTexels = 64;

// The best of a few passes of kUploads uploads through GP0 over a grid of places, new
// texels each.
double upload_seconds() {
    const std::vector<uint16_t> texels(size_t(kSideTexels) * kSideTexels);
    double best = 1e9;
    uint16_t seed = 1;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kUploads; ++i) {
            const uint32_t x = uint32_t(i % 16) * kSideTexels, y = uint32_t(i / 16 % 8) * kSideTexels;
            gpu_gp0_write(0xA0000000u);
            gpu_gp0_write(y << 16 | x);
            gpu_gp0_write(uint32_t(kSideTexels) << 16 | kSideTexels);
            for (size_t t = 0; t < texels.size(); t += 2, seed += 2) gpu_gp0_write(uint32_t(seed + 1) << 16 | seed);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

void upload_hook_ratio(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    texpack_test::write_file(root / "Hashes.ini", {});
    texpack_test::write_file(root / "1234abcd-0.png", texpack_test::png_of(texpack_test::gradient(2, 2)));
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    gpu_reset(1);
    // Off and on taken in turns, the best of each: a busy machine slows both alike.
    double off = 1e9, on = 1e9;
    for (int turn = 0; turn < 3; ++turn) {
        off = std::min(off, upload_seconds());
        char error[512] = "";
        if (!texpack_session_reload(root.c_str(), 1, 1, error, sizeof error)) throw std::runtime_error(error);
        on = std::min(on, upload_seconds());
        texpack_session_destroy();
    }
    std::printf("texpack upload hook: %.1f ms on, %.1f ms off for %d uploads of %dx%d\n", on * 1e3, off * 1e3,
                kUploads, kSideTexels, kSideTexels);
    std::printf("texpack upload hook on/off: %.2f\n", on / off);
}

}  // namespace

int main() {
    try {
        vt_test::TempDir dir;
        const std::filesystem::path root = dir.path();
        const texpack_test::Bytes png = texpack_test::png_of(photo_like());
        for (int i = 0; i < kPictures; ++i)
            texpack_test::write_file(root / "replacements" / texpack_test::upload_file_name(0x100 + i, 512, 512), png);
        const double one = preload_seconds(root, 1);
        const double four = preload_seconds(root, 4);
        std::printf("texpack preload 1 worker: %.1f ms, 4 workers: %.1f ms (%u hardware threads)\n", one * 1e3,
                    four * 1e3, texpack_hardware_threads());
        std::printf("texpack preload 4/1 workers: %.2f\n", four / one);
        upload_hook_ratio(root / "hashes");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_texpacks: %s\n", e.what());
        return 1;
    }
}
