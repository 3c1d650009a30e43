/*
 * Builds GP0 words without sending them, so a caller can join them with its drawing words and run
 * one stream on either renderer.
 */
#include "gl_textures.h"

#include "gl_fixture.h"

namespace gl_test {

namespace {

void add_upload(std::vector<uint32_t>& out, int x, int y, int w, int h, const std::vector<uint16_t>& p) {
    out.insert(out.end(), {0xA0000000u, xy(x, y), xy(w, h)});
    // The count must be even: 4,096 texels make 2,048 words.
    for (size_t i = 0; i < p.size(); i += 2) out.push_back((uint32_t)p[i + 1] << 16 | p[i]);
}

}  // namespace

std::vector<uint32_t> texture_words() {
    std::vector<uint32_t> out;
    std::vector<uint16_t> texels = pattern(64 * 64, 0x1357, true);
    // Some texels transparent, some black with the mask bit, across every depth.
    for (size_t i = 0; i < texels.size(); i += 13) texels[i] = 0;
    // Runs second, so a texel both loops reach, such as 208, ends as 0x8000.
    for (size_t i = 5; i < texels.size(); i += 29) texels[i] = 0x8000;
    add_upload(out, 512, 0, 64, 64, texels);
    std::vector<uint16_t> clut = pattern(256, 0x2468, true);
    clut[0] = 0;
    clut[7] = 0x8000;
    add_upload(out, kClutX, kClutY, 256, 1, clut);
    return out;
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace gl_test
