#include "texpacks/vram_rects.h"

#include <algorithm>

int texpack_split_at_edges(uint32_t x, uint32_t y, uint32_t width, uint32_t height, UploadRect out[4]) {
    const uint32_t x0 = x % TEXPACK_VRAM_WIDTH, y0 = y % TEXPACK_VRAM_HEIGHT;
    const uint32_t w0 = std::min(width, TEXPACK_VRAM_WIDTH - x0), h0 = std::min(height, TEXPACK_VRAM_HEIGHT - y0);
    const uint32_t spans_x[2][3] = {{x0, w0, 0}, {0, width - w0, w0}};  // start, size, source
    const uint32_t spans_y[2][3] = {{y0, h0, 0}, {0, height - h0, h0}};
    int count = 0;
    for (const auto& sy : spans_y) {
        if (sy[1] == 0) continue;
        for (const auto& sx : spans_x)
            if (sx[1] != 0) out[count++] = UploadRect{sx[0], sy[0], sx[1], sy[1], sx[2], sy[2]};
    }
    return count;
}

void texpack_subtract_rect(const UploadRect& r, const UploadRect& c, std::vector<UploadRect>& out) {
    const uint32_t top = std::max(r.y, c.y), bottom = std::min(r.y + r.height, c.y + c.height);
    const uint32_t left = std::max(r.x, c.x), right = std::min(r.x + r.width, c.x + c.width);
    if (top > r.y) out.push_back({r.x, r.y, r.width, top - r.y, r.src_x, r.src_y});
    if (r.y + r.height > bottom)
        out.push_back({r.x, bottom, r.width, r.y + r.height - bottom, r.src_x, r.src_y + bottom - r.y});
    if (left > r.x) out.push_back({r.x, top, left - r.x, bottom - top, r.src_x, r.src_y + top - r.y});
    if (r.x + r.width > right)
        out.push_back({right, top, r.x + r.width - right, bottom - top, r.src_x + right - r.x, r.src_y + top - r.y});
}
