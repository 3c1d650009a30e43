// The small software drawing kit of the menu images: fills, frames, circles and 8x8 text
// on 0xAARRGGBB pixels; everything outside the image is skipped.
#ifndef MORVELANT_STATE_MENU_DRAW_KIT_H
#define MORVELANT_STATE_MENU_DRAW_KIT_H
#include <cstdint>

namespace menu_draw {

struct Image {
    uint32_t* pixels;
    int width, height;
};

// The glyph of c: lower case as upper case, anything else outside 32..90 as '?'.
const uint8_t* glyph(char c);
void fill(Image im, int x0, int y0, int x1, int y1, uint32_t colour);  // inclusive corners
void frame(Image im, int x0, int y0, int x1, int y1, uint32_t colour, int thickness = 1);
void disc(Image im, int cx, int cy, int radius, uint32_t colour);
void text(Image im, int x, int y, const char* s, uint32_t colour, int scale = 1);
// A picture of pw x ph scaled into w x h at (x, y), made opaque.
void picture(Image im, int x, int y, int w, int h, const uint32_t* src, int pw, int ph);
// The back button: a filled circle of radius 8 with an inner one of radius 5.
void back_button(Image im, int cx, int cy, uint32_t inner);
// A key cap outline and an arrow pair, the shapes of the footers' key icons.
void key_icon(Image im, int x0, int x1, int y, uint32_t colour);

// The text a host hotkey is bound to (null: none); set by the host.
using hotkey_text_fn = const char* (*)(int hotkey);
void set_hotkey_text(hotkey_text_fn fn);
const char* hotkey_text(int hotkey, const char* fallback);

}  // namespace menu_draw
#endif
