// A level of 98304 faces built in full and then repacked after a colour change: the
// repack must cost at most a tenth of the full build. Prints the ratio of one run.
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/clock.h"
#include "renderer_gl/ddgi/ddgi_level_build.h"

int main() {
    constexpr int kFaces = DDGI_LEVEL_FACES;
    std::vector<ddgi_face> faces(kFaces);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20000.0f, 20000.0f), size(-150.0f, 150.0f);
    for (ddgi_face& f : faces) {
        const float base[3] = {pos(rng), pos(rng) / 8, pos(rng)};
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) f.world[c][a] = base[a] + (c ? size(rng) : 0.0f);
        std::memset(f.colour, 90, sizeof f.colour);
    }
    DdgiLevelBuild build;
    ddgi_level_build_allocate(build);
    double full = 0, repack = 0;
    for (int round = 0; round < 3; ++round) {
        uint64_t t0 = platform_monotonic_ns();
        ddgi_level_build_full(build, faces.data(), kFaces);
        full += double(platform_monotonic_ns() - t0);
        for (int i = 0; i < kFaces; i += 97) faces[size_t(i)].colour[0][0] = uint8_t(round * 40);
        t0 = platform_monotonic_ns();
        ddgi_level_build_repack(build, faces.data(), kFaces);
        repack += double(platform_monotonic_ns() - t0);
    }
    std::printf("ddgi level materials/full: %.3f\n", repack / full);
    return repack / full <= 0.1 ? 0 : 1;
}
