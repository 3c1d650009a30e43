// The default window size and the GL attributes the window is made with.
#include <algorithm>
#include <cstdint>

#include "host/frame/front_end.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_gl.h"

namespace {

bool sdl_usable(int* width, int* height) {
    return platform_sdl_display_usable_bounds(0, nullptr, nullptr, width, height) && *width > 0 && *height > 0;
}

host_usable_bounds usable_source{sdl_usable};

}  // namespace

void host_set_usable_bounds(const host_usable_bounds* source) {
    // Null puts SDL's own reading of display 0 back.
    usable_source = source ? *source : host_usable_bounds{sdl_usable};
}

void host_default_window_size(int* width, int* height, int a, int b) {
    if (a <= 0 || b <= 0) a = 4, b = 3;
    int uw = 0, uh = 0;
    const bool usable = usable_source.read && usable_source.read(&uw, &uh) && uw > 0 && uh > 0;
    int w = width ? *width : 0;
    if (w <= 0) {
        // With 1400 usable rows k is 3, so 16:9 gives 16 * 3 * 240 / 9 = 1280 wide and 720 high.
        const int k = usable ? std::max(2, uh / 360) : 2;
        w = a * k * 240 / b;
    }
    w = std::max(w, 640);
    if (usable) {
        w = std::min(w, uw);
        // The screen limits come after the 640 minimum and win over it. A 1920 wide 16:9 window
        // with 1040 usable rows shrinks to 1848x1039.
        if (w * b / a > uh) w = uh * a / b;
    }
    if (width) *width = w;
    if (height) *height = w * b / a;
}

void host_aspect_window_size(int* width, int* height, int n, int d) {
    if (n <= 0 || d <= 0) n = 4, d = 3;
    // The height passed in is not read; it follows from the width and the ratio.
    int w = std::max(width ? *width : 0, 640);
    int uw = 0, uh = 0;
    if (usable_source.read && usable_source.read(&uw, &uh) && uw > 0 && uh > 0)
        w = std::min({w, uw, int(int64_t(uh) * n / d)});
    if (width) *width = w;
    if (height) *height = int(int64_t(w) * d / n);
}

// SDL uses these attributes when it creates an OpenGL window, so they must be set before that.
void host_set_gl_attributes() {
    platform_sdl_gl_attributes a = platform_sdl_gl_default_attributes();
    a.major = 3;
    a.minor = 3;
    a.core_profile = 1;
    a.stencil_bits = 8;
    platform_sdl_gl_set_attributes(&a);
}
