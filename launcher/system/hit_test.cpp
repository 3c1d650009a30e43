// The self-drawn frame: resize borders with corners twice the border's length along
// each edge, and a title strip that drags the window.
#include "launcher/system/system_services.h"

namespace vantorque::launcher {

// Each range takes its lower bound and leaves its upper one, so in a window 800 wide x runs from 0
// to 799; a point outside gets the normal answer.
platform_sdl_hit window_hit_test(int x, int y, int width, int height, const FrameMetrics& metrics, bool maximised) {
    if (x < 0 || y < 0 || x >= width || y >= height) return PLATFORM_SDL_HIT_NORMAL;
    const float px = float(x), py = float(y), w = float(width), h = float(height);
    const float e = metrics.border_width, f = 2 * e;
    // Corners come before edges because their points lie in the edge bands too. With a border of
    // 8, (10, 3) is top left since 3 < 8 and 10 < 16, while (20, 3) falls through to the top edge.
    if (!maximised && e > 0) {
        if ((py < e && px < f) || (px < e && py < f)) return PLATFORM_SDL_HIT_RESIZE_TOPLEFT;
        if ((py < e && px >= w - f) || (px >= w - e && py < f)) return PLATFORM_SDL_HIT_RESIZE_TOPRIGHT;
        if ((py >= h - e && px < f) || (px < e && py >= h - f)) return PLATFORM_SDL_HIT_RESIZE_BOTTOMLEFT;
        if ((py >= h - e && px >= w - f) || (px >= w - e && py >= h - f)) return PLATFORM_SDL_HIT_RESIZE_BOTTOMRIGHT;
        if (py < e) return PLATFORM_SDL_HIT_RESIZE_TOP;
        if (py >= h - e) return PLATFORM_SDL_HIT_RESIZE_BOTTOM;
        if (px < e) return PLATFORM_SDL_HIT_RESIZE_LEFT;
        if (px >= w - e) return PLATFORM_SDL_HIT_RESIZE_RIGHT;
    }
    // The border has had its turn, so the topmost pixels of the title strip drag only when
    // maximised or without a border.
    if (py < metrics.title_height && px < metrics.draggable_width) return PLATFORM_SDL_HIT_DRAGGABLE;
    return PLATFORM_SDL_HIT_NORMAL;
}

}  // namespace vantorque::launcher
