/*
 * Turns the current key labels into runs of coloured pixels while the game draws, then paints them
 * over the picture when a frame is presented. draw_hook rasterises into the pending spans;
 * submit_hook hands them to the slot of the screen buffer being drawn and notes which buffer is on
 * display. draw_overlay copies the displayed slot and scales it to the window. The lock covers
 * that handover, and a shown time of 0 means there is nothing to paint.
 */
#include "game/screens/password_hint.h"

#include <imgui.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "game/neighbours/neighbours.h"
#include "game/screens/key_labels.h"

namespace vantorque::password_hint {
namespace {

constexpr uint32_t kScreenWord = 0x800715B0u, kFontWord = 0x80071474u, kWidths = 0x80056EC4u;
constexpr uint32_t kDrawReturns[] = {0x8001E830u, 0x8001E94Cu};
constexpr uint32_t kSubmitReturn = 0x80020604u;
constexpr int kIconX = 320, kIconY = 352, kPaletteRow = 481;
constexpr int kLineGlyphs[4] = {0, 3, 2, 1};  // cross, circle, square, triangle
// One nanosecond short of 200 ms, because the tests against it are inclusive.
constexpr uint64_t kShownNs = 199'999'999;

struct HintState {
    std::vector<HintSpan> pending;  // the guest's thread alone
    std::mutex lock;                // the slots, the shown slot and the shown time
    std::vector<HintSpan> slots[2];
    int shown_slot = 0;
    std::atomic<uint64_t> shown_ns{0};  // written under the lock, read before it too
} S;

// Position of a character in the font and in the width table: 'A' gives 10, 'Z' 35, '0' 36 and '9'
// 45.
int char_index(uint8_t b) { return b >= 0x61 ? b - 0x61 : b >= 0x41 ? b - 0x37 : b - 0x0C; }

// The width is read as a signed byte. Characters outside the table's 64 entries take no room, and
// a space takes 6 without a look-up.
int advance(uint8_t b) {
    if (b == ' ') return 6;
    const int i = char_index(b);
    return i >= 0 && i < 64 ? int8_t(screens::guest().read8(kWidths + uint32_t(i))) : 0;
}

// Must agree with how draw_line moves its pen: 19 for an icon, then the label, then a gap of 12
// before the next item, hence 31 from the second item on. Two icons with labels 20 and 30 wide
// give 19 + 20 + 31 + 30 = 100.
int line_width(const HintLine& line) {
    int w = 0;
    for (size_t i = 0; i < line.items.size(); ++i) {
        w += i == 0 ? 19 : 31;
        if (line.items[i].glyph < 0) w -= 19;
        for (char c : line.items[i].label) w += advance(uint8_t(c));
    }
    return w;
}

uint16_t palette(int index) { return screens::guest().vram(index, kPaletteRow); }

// Extends the last run when the pixel continues it in the same colour.
void plot(std::vector<HintSpan>& out, int x, int y, uint16_t entry) {
    // Five bits per channel, red lowest, scaled by 8, so a full channel of 31 becomes 248.
    const uint8_t r = uint8_t((entry & 31) * 8), g = uint8_t(((entry >> 5) & 31) * 8), b = uint8_t(((entry >> 10) & 31) * 8);
    if (!out.empty()) {
        HintSpan& last = out.back();
        if (last.y == y && last.x + last.length == x && last.red == r && last.green == g && last.blue == b) {
            ++last.length;
            return;
        }
    }
    out.push_back({x, y, 1, r, g, b});
}

void draw_line(std::vector<HintSpan>& out, const HintLine& line, uint32_t font) {
    const screens::Guest& guest = screens::guest();
    // Centres the line on x 160: a width of 100 starts at 110.
    int pen = 160 - line_width(line) / 2;
    for (const HintItem& item : line.items) {
        if (item.glyph >= 0) {
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 16; ++j) {
                    // Icon pixels are one byte each, two to a video memory word with the left one
                    // in the low byte. Icons are stacked 16 rows apart, so glyph 2 starts at row
                    // 384.
                    const uint16_t word = guest.vram(kIconX + j / 2, kIconY + 16 * item.glyph + i);
                    const int index = j % 2 ? word >> 8 : word & 0xFF;
                    // Index 0 and a palette entry of 0 are both transparent. The icon sits one row
                    // higher than the text beside it.
                    if (index && palette(index)) plot(out, pen + j, line.y + i - 1, palette(index));
                }
            pen += 19;
        }
        for (char c : item.label) {
            const uint8_t b = uint8_t(c);
            if (b != ' ') {
                // A glyph is 14 rows of 12 one-byte palette indices, 168 bytes in all.
                const uint32_t glyph = font + 168u * uint32_t(char_index(b));
                for (int row = 0; row < 14; ++row)
                    for (int col = 0; col < 12; ++col) {
                        const int index = int(guest.read8(glyph + uint32_t(12 * row + col)));
                        if (index && palette(index)) plot(out, pen + col, line.y + row, palette(index));
                    }
            }
            pen += advance(b);
        }
        pen += 12;
    }
}

}  // namespace

// For pad families 1 to 3 the labels stay empty, so hint_lines leaves out the icon line and keeps
// the delete line.
HintContent build_hint(bool gamepad, int family, const std::string& language) {
    HintContent c;
    if (gamepad) {
        // A PlayStation pad's buttons are the game's own icons: nothing to name.
        if (family < 1 || family > 3)
            for (size_t i = 0; i < 4; ++i) c.labels[i] = gamepad_label(kFaceControls[i], family);
        c.delete_word = translate_key_word("LEFT", language);
    } else {
        const int actions[4] = {kCross, kCircle, kSquare, kTriangle};
        for (size_t i = 0; i < 4; ++i) c.labels[i] = keyboard_label(actions[i], language);
        c.delete_word = translate_key_word("BACKSPACE", language);
    }
    return c;
}

std::vector<HintLine> hint_lines(const HintContent& content, const std::string& language) {
    std::vector<HintLine> lines;
    HintLine first{{}, 128};
    // The labels come as cross, circle, square, triangle, while the icons lie in another order:
    // triangle, label 3, uses icon 1.
    for (size_t i = 0; i < 4; ++i)
        if (!content.labels[i].empty()) first.items.push_back({kLineGlyphs[i], content.labels[i]});
    if (!first.items.empty()) lines.push_back(first);
    if (!content.delete_word.empty())
        lines.push_back({{{-1, content.delete_word + " " + translate_key_word("DELETES", language)}}, 152});
    return lines;
}

// A line wider than 296 is split in two, the first half taking the odd item, and what follows
// moves down by 22. If the line at 128 splits, its second half goes to 150 and the delete line
// from 152 to 174. A line with a single item is left whole, and the halves are not measured again.
std::vector<HintSpan> rasterise(const std::vector<HintLine>& lines, uint32_t font) {
    std::vector<HintLine> laid;
    int offset = 0;
    for (const HintLine& line : lines) {
        const size_t n = line.items.size();
        if (line_width(line) > 296 && n > 1) {
            const size_t half = (n + 1) / 2;
            laid.push_back({{line.items.begin(), line.items.begin() + long(half)}, line.y + offset});
            laid.push_back({{line.items.begin() + long(half), line.items.end()}, line.y + offset + 22});
            offset += 22;
        } else {
            laid.push_back({line.items, line.y + offset});
        }
    }
    std::vector<HintSpan> out;
    for (const HintLine& line : laid) draw_line(out, line, font);
    return out;
}

void draw_hook(cpu_state* ctx, uint32_t) {
    const uint32_t ra = ctx->r[screens::kRa];
    // Goes on only for the two listed callers and while the screen word is 4; other calls leave
    // the pending spans alone.
    if ((ra != kDrawReturns[0] && ra != kDrawReturns[1]) || ctx->read32(kScreenWord) != 4) return;
    int id = -1;
    const bool gamepad = menu::last_input_gamepad(&id);
    const std::string language = vantorque::language::current_language();
    const int family = gamepad ? menu::active_pad_family(&id) : 0;
    S.pending = rasterise(hint_lines(build_hint(gamepad, family, language), language), ctx->read32(kFontWord));
}

void submit_hook(cpu_state* ctx, uint32_t) {
    if (ctx->r[screens::kRa] != kSubmitReturn) return;
    const std::lock_guard<std::mutex> hold(S.lock);
    const uint32_t offset = ctx->read32(ctx->r[screens::kA0] - 0x870u);
    int32_t x = 0, y = 0;
    // The display start tells which buffer is being shown, the offset word which one is being
    // drawn; the two may differ, hence two slots.
    screens::guest().display_start(&x, &y);
    // Anywhere else the runs would land in the wrong place.
    if ((offset != 0 && offset != 0x00F00000u) || x != 0 || (y != 0 && y != 240)) {
        S.pending.clear();
        S.slots[0].clear();
        S.slots[1].clear();
        S.shown_ns = 0;
        return;
    }
    std::vector<HintSpan>& slot = S.slots[offset != 0 ? 1 : 0];
    // Clearing the pending spans after the swap matters: a later submit with no new drawing then
    // stores an empty slot, and the hint disappears with the screen.
    slot.swap(S.pending);
    S.pending.clear();
    S.shown_slot = y != 0 ? 1 : 0;
    // Each submit that shows a filled slot renews the time, so the hint expires by itself once
    // submits stop.
    S.shown_ns = S.slots[S.shown_slot].empty() ? 0 : screens::guest().now_ns();
}

std::vector<HintSpan> shown_spans() {
    const std::lock_guard<std::mutex> hold(S.lock);
    if (S.shown_ns == 0 || screens::guest().now_ns() - S.shown_ns > kShownNs) return {};
    return S.slots[S.shown_slot];
}

bool strokes_recent() {
    // Loaded once, so that the zero test and the subtraction use the same value without taking the
    // lock.
    const uint64_t shown = S.shown_ns.load();
    return shown != 0 && screens::guest().now_ns() - shown <= kShownNs;
}

std::vector<Rect> overlay_rects(const std::vector<HintSpan>& spans, int w, int h, int n, int d) {
    if (w < 1 || h < 1 || n < 1 || d < 1) return {};
    // Fits the largest n:d picture into the window. For 1920 x 1080 at 4:3 the height would be
    // 1440, so it becomes 1440 x 1080 with 240 left over on either side.
    int pic_h = int(int64_t(w) * d / n), pic_w = w;
    if (pic_h > h) {
        pic_h = h;
        pic_w = int(int64_t(h) * n / d);
    }
    // On a display wider than 4:3 the hint is squeezed towards the middle to keep its proportions.
    // At 16:9 the factor is 36 / 48 = 0.75, which puts x 0 at pixel 240 of 1920.
    const float f = 4 * d < 3 * n ? float(4 * d) / float(3 * n) : 1.0f;
    const float left = float(w - pic_w) / 2, top = float(h - pic_h) / 2;
    const auto sx = [&](int x) { return (float(x - 160) * f / 320.0f + 0.5f) * float(pic_w) + left; };
    const auto sy = [&](int y) { return float(y) / 240.0f * float(pic_h) + top; };
    std::vector<Rect> out;
    out.reserve(spans.size());
    // One rectangle per span in the same order; draw_overlay takes the colours by that index.
    for (const HintSpan& s : spans) out.push_back({sx(s.x), sy(s.y), sx(s.x + s.length), sy(s.y + 1)});
    return out;
}

void draw_overlay(int w, int h) {
    if (S.shown_ns == 0) return;  // tested before locking: most frames show no hint
    const std::vector<HintSpan> spans = shown_spans();
    if (spans.empty()) return;
    int32_t n = 4, d = 3;
    screens::guest().display_aspect(&n, &d);
    const std::vector<Rect> rects = overlay_rects(spans, w, h, n, d);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    for (size_t i = 0; i < rects.size(); ++i)
        list->AddRectFilled({rects[i].x0, rects[i].y0}, {rects[i].x1, rects[i].y1},
                            IM_COL32(spans[i].red, spans[i].green, spans[i].blue, 255));
}

bool register_hooks(const screens::Registry& registry) {
    // The submit hook goes first, and a refusal there skips the draw hook. With the submit hook
    // alone the pending spans stay empty and nothing is painted.
    if (registry.pc_hook("vantorque.password_hint.submit", 0x8004D684u, submit_hook) &&
        registry.pc_hook("vantorque.password_hint.draw", 0x8001A46Cu, draw_hook))
        return true;
    std::fputs("vantorque: no password hint hook, the password screen shows no keys\n", stderr);
    return false;
}

void reset() {
    const std::lock_guard<std::mutex> hold(S.lock);
    S.pending.clear();
    S.slots[0].clear();
    S.slots[1].clear();
    S.shown_slot = 0;
    S.shown_ns = 0;
}

}  // namespace vantorque::password_hint
