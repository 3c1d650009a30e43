// The rewind strip image: title, counter, footer legend and the pictures around the
// selected one, which is drawn larger inside an accent frame.
#include <cstdio>
#include <string>

#include "state/menu/draw_kit.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"

using namespace menu_draw;

namespace {

// Paints the whole strip from scratch on each call: background and texts first, then the ring's
// pictures, placed relative to the selected one. It keeps no state of its own; count, selection,
// keys and pictures come from the ring's accessors, and the caller supplies a buffer of 640x176
// pixels.
constexpr uint32_t kBackground = 0xE0101218u, kAccent = 0xFFFFD24Du, kLabel = 0xFFE2E5EBu;
constexpr uint32_t kCounter = 0xFFE8E8E8u, kNone = 0xFF888888u, kHotkey = 0xFFAAAAAAu, kFrame = 0xFF3A3A3Au;

void strip_picture(Image im, int i, int selected, const uint32_t* src) {
    const bool sel = i == selected;
    // The selected picture covers x 260 to 379, the middle of 640. The extra 24 is its added width
    // (120 - 96), which keeps a gap of 10 on both sides: the left neighbour ends at 249, the right
    // one starts at 390.
    const int x = 260 + 106 * (i - selected) + (i > selected ? 24 : 0);
    const int w = sel ? 120 : 96, h = sel ? 90 : 72, y = sel ? 20 : 28, border = sel ? 3 : 1;
    // Skips the scaling of pictures wholly off the strip; three on either side of the selection
    // still show at least partly, a fourth does not.
    if (x + w + border - 1 < 0 || x - border > 639) return;
    frame(im, x - border, y - border, x + w + border - 1, y + h + border - 1, sel ? kAccent : kFrame, border);
    picture(im, x, y, w, h, src, REWIND_PICTURE_WIDTH, REWIND_PICTURE_HEIGHT);
}

}  // namespace

extern "C" void rewind_strip_draw(uint32_t* pixels) {
    const Image im{pixels, REWIND_STRIP_WIDTH, REWIND_STRIP_HEIGHT};
    fill(im, 0, 0, im.width - 1, im.height - 1, kBackground);
    text(im, 12, 8, "REWIND", kAccent);
    const int count = rewind_snapshot_count(), selected = rewind_selected();
    uint32_t key = 0;
    if (count > 0 && rewind_strip_key(selected, &key)) {
        char counter[48];
        std::snprintf(counter, sizeof counter, "%d / %u   F%u", selected + 1, unsigned(count), key);
        text(im, 120, 8, counter, kCounter);
    } else {
        text(im, 120, 8, "NO SNAPSHOTS YET", kNone);
    }
    key_icon(im, 14, 35, 159, kLabel);
    text(im, 36, 159, "SEEK", kLabel);
    text(im, 120, 159, "<", kLabel);
    text(im, 126, 159, ">", kLabel);
    text(im, 140, 159, "LOAD", kLabel);
    back_button(im, 225, 163, kBackground);
    text(im, 240, 159, "CLOSE", kLabel);
    const std::string hotkey = std::string(hotkey_text(5, "F8")) + " MENU";
    text(im, 512, 159, hotkey.c_str(), kHotkey);
    for (int i = 0; i < count; ++i) strip_picture(im, i, selected, rewind_strip_picture(i));
}
