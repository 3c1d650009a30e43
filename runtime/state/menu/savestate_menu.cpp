// The save-state menu image: band, title, three visible slot rows with thumbnails and
// dates, the footer legend and the status or key help line.
#include "state/menu/savestate_menu.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "state/menu/draw_kit.h"
#include "state/savestate.h"

using namespace menu_draw;

namespace {

// Keeps the menu's state in one record and paints it into a cached image. The setters only change
// the record and mark it dirty; savestate_menu_image repaints when asked for the image of an open,
// dirty menu, so several changes between two frames cost one redraw. Slot contents are read during
// the redraw, so a slot that changes on its own shows up only after savestate_menu_invalidate or
// another dirtying change.
constexpr uint32_t kBackground = 0xFF0F1118u, kBand = 0xFF171B25u, kAccent = 0xFFFFD24Du;
constexpr uint32_t kHeader = 0xFFB8BDC8u, kPage = 0xFF7F8796u, kRow = 0xFF191D27u, kRowSelected = 0xFF2B2830u;
constexpr uint32_t kRowFrame = 0xFF303746u, kLabel = 0xFFE2E5EBu, kDate = 0xFFB2B8C2u;
constexpr uint32_t kEmptyFill = 0xFF242A35u, kEmptyFrame = 0xFF3A4352u, kEmptyText = 0xFF707887u;
constexpr uint32_t kKeyIcon = 0xFFD7DCE6u, kSaveKey = 0xFFFF7EB6u;

// dirty starts true so that the first image asked for is painted, not handed out as zeroed pixels.
struct Menu {
    bool open = false, dirty = true;
    int slot = 0;
    std::string status;
    std::vector<uint32_t> image = std::vector<uint32_t>(SAVESTATE_MENU_WIDTH * SAVESTATE_MENU_HEIGHT);
} menu;

void slot_row(Image im, int row, int n, bool selected, const std::vector<uint32_t>& thumb, bool has_thumb) {
    // Rows start at y 58, 172 and 286, each 108 high with a gap of 6; the last ends at 393, above
    // the footer band at 410.
    const int y0 = 58 + 114 * row;
    fill(im, 28, y0, 611, y0 + 107, selected ? kRowSelected : kRow);
    frame(im, 28, y0, 611, y0 + 107, selected ? kAccent : kRowFrame);
    // Slots count from 0 wherever they are shown, as the console lines and the files do.
    char label[16];
    std::snprintf(label, sizeof label, "SLOT %02d", n);
    text(im, 46, y0 + 18, label, selected ? kAccent : kLabel);
    if (has_thumb) {
        picture(im, 146, y0 + 3, 136, 102, thumb.data(), STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);
    } else {
        fill(im, 146, y0 + 3, 146 + 135, y0 + 3 + 101, kEmptyFill);
        frame(im, 146, y0 + 3, 146 + 135, y0 + 3 + 101, kEmptyFrame);
        text(im, 197, y0 + 46, "NEW", kEmptyText);
    }
    char date[32] = "NEW SLOT";
    time_t mtime = 0;
    // Without a file time the text stays NEW SLOT. This lookup is independent of the thumbnail's,
    // so a row can show a date beside the NEW box.
    if (savestate_slot_mtime(n, &mtime)) {
        std::tm local{};
        localtime_r(&mtime, &local);
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    }
    text(im, 306, y0 + 42, date, selected ? 0xFFFFFFFFu : kDate);
    if (selected) text(im, 524, y0 + 82, "SELECT", kAccent);
}

}  // namespace

extern "C" {

void savestate_menu_set_open(int open, int slot) {
    slot = slot < 0 ? 0 : slot > SAVESTATE_SLOTS - 1 ? SAVESTATE_SLOTS - 1 : slot;
    if (menu.open != (open != 0) || menu.slot != slot) menu.dirty = true;
    menu.open = open != 0;
    menu.slot = slot;
}

void savestate_menu_set_status(const char* text) {
    // Null counts as empty, which brings the key help back; longer texts are cut to 95 bytes.
    const std::string next = std::string(text ? text : "").substr(0, SAVESTATE_MENU_STATUS_MAX);
    if (next != menu.status) menu.dirty = true;
    menu.status = next;
}

void savestate_menu_invalidate(void) { menu.dirty = true; }

int savestate_menu_image(const uint32_t** pixels, int* width, int* height) {
    if (!menu.open) {
        if (pixels) *pixels = nullptr;
        if (width) *width = 0;
        if (height) *height = 0;
        return 0;
    }
    if (menu.dirty) savestate_menu_draw(menu.image.data());
    // The pixels belong to the menu: a redraw overwrites them and savestate_menu_reset replaces
    // the buffer, so a caller must not keep the pointer across a reset.
    if (pixels) *pixels = menu.image.data();
    if (width) *width = SAVESTATE_MENU_WIDTH;
    if (height) *height = SAVESTATE_MENU_HEIGHT;
    return 1;
}

void savestate_menu_state(int* open, int* slot, int* has_status) {
    if (open) *open = menu.open;
    if (slot) *slot = menu.slot;
    if (has_status) *has_status = !menu.status.empty();
}

void savestate_menu_draw(uint32_t* pixels) {
    const Image im{pixels, SAVESTATE_MENU_WIDTH, SAVESTATE_MENU_HEIGHT};
    fill(im, 0, 0, im.width - 1, im.height - 1, kBackground);
    fill(im, 0, 0, im.width - 1, 45, kBand);
    text(im, 24, 14, "SAVE STATES", kAccent, 2);
    std::string header = std::string(hotkey_text(6, "F7")) + " MENU";
    text(im, 432, 18, header.c_str(), kHeader);
    int first = menu.slot - 1;
    // The selected slot sits in the middle row except at the ends: slot 5 shows 4, 5 and 6, while
    // slot 0 shows 0, 1 and 2 with the selection on top.
    first = first < 0 ? 0 : first > SAVESTATE_SLOTS - 3 ? SAVESTATE_SLOTS - 3 : first;
    char page[32];
    std::snprintf(page, sizeof page, "%02d-%02d / %02d", first + 1, first + 3, SAVESTATE_SLOTS);
    text(im, 24, 42, page, kPage);
    std::vector<uint32_t> thumb(STATE_THUMB_WIDTH * STATE_THUMB_HEIGHT);
    for (int row = 0; row < 3; ++row) {
        const int n = first + row;
        // The rows share one thumb buffer, so has decides whether its pixels may be shown for this
        // row.
        const bool has = read_state_thumbnail(n, thumb.data(), STATE_THUMB_WIDTH, STATE_THUMB_HEIGHT);
        slot_row(im, row, n, n == menu.slot, thumb, has);
    }
    fill(im, 0, 410, im.width - 1, im.height - 1, kBand);
    const bool status = !menu.status.empty();
    // LOAD and SAVE are greyed while a status text takes the place of the key help; only their
    // colour changes here.
    const uint32_t action = status ? kEmptyText : kLabel;
    key_icon(im, 34, 58, 428, kKeyIcon);
    text(im, 56, 428, "SLOT", kLabel);
    key_icon(im, 134, 152, 428, kKeyIcon);
    text(im, 156, 428, "LOAD", action);
    key_icon(im, 232, 250, 428, kSaveKey);
    text(im, 254, 428, "SAVE", action);
    back_button(im, 337, 433, kBand);
    text(im, 352, 428, "BACK", kLabel);
    text(im, 32, 454,
         status ? menu.status.c_str() : "KEYS: ARROWS SLOT  ENTER/L LOAD  SHIFT+ENTER/S SAVE  ESC BACK",
         status ? kAccent : kHeader);
    menu.dirty = false;
}

void savestate_menu_reset(void) { menu = Menu{}; }

void menu_set_hotkey_text(const char* (*describe)(int hotkey)) { set_hotkey_text(describe); }

}  // extern "C"
