/*
 * Carries a message through a pause in two stages that share S. pause_enter takes a snapshot of
 * the message record, and pause_leave writes it back after setting aside a text the pause left
 * there. The next drawing then runs through three hooks in order: draw_hook picks the game's
 * packet, loads_hook draws the saved text into the image, and sent_hook links or hides the sprite
 * and clears the one-time flags. tick_hook drops whatever is still pending.
 */
#include "game/screens/countdown_line.h"

#include <cstdio>
#include <cstring>

#include "game/neighbours/neighbours.h"

namespace vantorque::countdown_line {
namespace {

constexpr uint32_t kMessage = 0x80077694u, kMessageCountdown = 0x80071418u, kLineX = 0x8007147Cu,
                   kLineY = 0x80071480u, kGamePacket = 0x800714DCu, kImage = 0x800776D8u, kFont = 0x80071398u,
                   kPauseByte = 0x8007145Cu, kLevelType = 0x80071518u, kLevelCountdown = 0x8007143Cu;
constexpr uint32_t kWidthsLower = 0x80056DDFu, kWidthsUpper = 0x80056E19u, kWidthsOther = 0x80056E44u;
constexpr uint32_t kLoadsReturn = 0x80042858u, kSentReturn = 0x800429BCu;
constexpr int kMessageBytes = 68, kImageWidth = 256, kGlyphRows = 11, kGlyphWidth = 8;

struct Snapshot {
    uint8_t text[kMessageBytes];
    uint32_t countdown, x, y;
};

// The snapshot counts while armed is set, and an empty line_text means there is no second line.
// The kinds are 2 or 3 for a pause, 0 for neither and -1 for nothing recorded yet.
struct CountdownLineState {
    Snapshot snapshot{};
    bool armed = false, restored = false;
    uint32_t packet = 0;
    char line_text[kMessageBytes] = {};
    uint32_t line_x = 0, line_y = 0, line_start = 0, line_width = 0;
    int last_kind = -1;
    bool changed = false;
    int previous_kind = -1;
    bool resumed = false;
} S;
bool switched_off = false;  // survives resets

bool pause_kind(int v) { return v == 2 || v == 3; }
bool acting() { return !switched_off && !screens::shadow_pass_active(); }

void read_message(const screens::Memory& m, uint8_t text[kMessageBytes]) {
    for (int i = 0; i < kMessageBytes; ++i) text[i] = uint8_t(m.read8(kMessage + uint32_t(i)));
}

// Each base is indexed by the raw character code, so it lies below its table's first entry: 'a'
// reads 0x80056E40 and 'A' reads 0x80056E5A, 26 bytes later. The byte is signed.
int glyph_width(const screens::Memory& m, uint8_t b) {
    const uint32_t base = b >= 0x61 ? kWidthsLower : b >= 0x41 ? kWidthsUpper : kWidthsOther;
    return int8_t(m.read8(base + b));
}

// Added to 88 * b, this gives the glyph's place in a font ordered a-z, A-Z, then from '0'. 'a'
// gives 8536 - 8536 = 0, 'A' gives 5720 - 3432 = 2288 (glyph 26) and '0' gives 4224 + 352 = 4576
// (glyph 52).
int32_t glyph_offset(uint8_t b) { return b >= 0x61 ? -0x2158 : b >= 0x41 ? -0xD68 : 0x160; }

// Walks the text from x0, handing each glyph's byte and x to the step; the end x, or -1
// when a glyph would leave the 256-pixel image.
template <typename Step>
int walk(const screens::Memory& m, const char* text, int x0, Step step) {
    int x = x0;
    for (const char* p = text; *p; ++p) {
        const uint8_t b = uint8_t(*p);
        if (b == ' ') {
            x += 4;
            continue;
        }
        // The full 8-pixel cell must fit whatever the glyph's advance, so 248 is the last usable
        // x. Blanks skip this test and can carry x past 256, which is why loads_hook checks the
        // end as well.
        if (x < 0 || x + kGlyphWidth > kImageWidth) return -1;
        step(b, x);
        x += glyph_width(m, b);
    }
    return x;
}

int measure(const screens::Memory& m, const char* text, int x0) {
    return walk(m, text, x0, [](uint8_t, int) {});
}

// Ignores the result of walk, so a text that does not fit would be left half drawn; measure it
// first. The negative glyph offsets work through 32-bit wraparound.
void draw(const screens::Memory& m, const char* text, int x0) {
    const uint32_t font = m.read32(kFont), image = m.read32(kImage);
    walk(m, text, x0, [&](uint8_t b, int x) {
        const uint32_t glyph = font + 88u * b + uint32_t(glyph_offset(b));
        for (int row = 0; row < kGlyphRows; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                m.write8(image + uint32_t(x + col + kImageWidth * row), m.read8(glyph + uint32_t(kGlyphWidth * row + col)));
    });
}

// The line's five words after the game's packet k, which then links to them.
void append_line(const screens::Memory& m, uint32_t k, uint32_t e, uint32_t colour, uint32_t width) {
    // A packet's first word holds its word count in the top byte and the next packet's address in
    // the low 24 bits. The new packet takes over k's old link and k then points to it, so t must
    // be read before k is written.
    const uint32_t t = m.read32(k);
    // A zero line_x centres the line on 160: a width of 100 starts at 110.
    const uint32_t x = S.line_x ? S.line_x : 160 - (width >> 1);
    m.write32(e + 0, 0x04000000u | (t & 0xFFFFFFu));
    m.write32(e + 4, colour | (m.read32(k + 4) & 0xFF000000u));
    m.write32(e + 8, S.line_y << 16 | (x & 0xFFFFu));
    // Only the texture's x changes here; its y and the palette come from the game's packet, as do
    // the command byte and the height in the other words.
    m.write32(e + 12, (m.read32(k + 12) & 0xFFFFFF00u) | S.line_start);
    m.write32(e + 16, (m.read32(k + 16) & 0xFFFF0000u) | width);
    m.write32(k, (t & 0xFF000000u) | (e & 0xFFFFFFu));
}

}  // namespace

void pause_enter(int) {
    if (!acting()) return;
    const screens::Memory m = screens::memory();
    S.line_text[0] = 0;
    S.restored = false;
    // Without a running countdown on level type 7 the snapshot is disarmed, so that pause_leave
    // does not write back an older one.
    if (m.read8(kLevelType) != 7 || int32_t(m.read32(kLevelCountdown)) <= 0) {
        S.armed = false;
        return;
    }
    S.armed = true;
    read_message(m, S.snapshot.text);
    S.snapshot.countdown = m.read32(kMessageCountdown);
    S.snapshot.x = m.read32(kLineX);
    S.snapshot.y = m.read32(kLineY);
}

void pause_leave(int p) {
    if (!acting()) return;
    const screens::Memory m = screens::memory();
    const int byte = int(m.read8(kPauseByte));
    // The pause byte in guest memory wins over the recorded kind, which serves when the byte is
    // neither 2 nor 3.
    const int kind = pause_kind(byte) ? byte : pause_kind(p) ? p : 0;
    // Leaving with kind 2 and then 3 sets changed. Leaving with 2, 0 and 0 sets resumed on the
    // third, if the message's x is not zero.
    if (kind != 0 && kind != S.last_kind && S.last_kind != -1) {
        S.changed = true;
        S.resumed = false;
    } else {
        S.changed = false;
        S.resumed = kind == 0 && S.last_kind == 0 && pause_kind(S.previous_kind) && m.read32(kLineX) != 0;
    }
    // The history is kept for unarmed pauses too, so this comes before the test of armed.
    S.previous_kind = S.last_kind;
    S.last_kind = kind;
    if (!S.armed) return;
    S.armed = false;
    S.restored = true;
    uint8_t now[kMessageBytes];
    // The pause's text and position must be read before the snapshot overwrites them below.
    read_message(m, now);
    // A message of the pause routine's own becomes the second line.
    if (kind != 0 && !S.changed && std::memcmp(now, S.snapshot.text, kMessageBytes) != 0) {
        std::memcpy(S.line_text, now, kMessageBytes);
        // All 68 bytes may be in use, so a terminator is forced for walk.
        S.line_text[kMessageBytes - 1] = 0;
        S.line_x = m.read32(kLineX);
        S.line_y = m.read32(kLineY);
    }
    for (int i = 0; i < kMessageBytes; ++i) m.write8(kMessage + uint32_t(i), S.snapshot.text[i]);
    m.write32(kMessageCountdown, S.snapshot.countdown);
    m.write32(kLineX, S.snapshot.x);
    m.write32(kLineY, S.snapshot.y);
}

bool save_must_wait() { return S.armed || S.restored || S.packet != 0 || S.line_text[0] != 0; }

// Leaves switched_off as it was, unlike reset().
void reset_after_load() { S = CountdownLineState{}; }

void draw_hook(cpu_state* ctx, uint32_t) {
    if (!acting()) return;
    const uint32_t c = ctx->read32(kMessageCountdown);
    // After a restore the countdown read here is the snapshot's, written back by pause_leave. A
    // resumed message is placed only once its countdown is zero.
    const bool place = ((S.changed || S.restored) && c != 0) || (S.resumed && c == 0);
    S.packet = place ? ctx->read32(kGamePacket) : 0;
}

void loads_hook(cpu_state* ctx, uint32_t) {
    // Acts on a single call site, told by the return address; other callers pass through
    // untouched.
    if (ctx->r[screens::kRa] != kLoadsReturn || !acting() || S.line_text[0] == 0) return;
    const screens::Memory m = screens::memory(ctx);
    char text[kMessageBytes];
    if (!language::lookup_string(S.line_text, text, sizeof text)) std::memcpy(text, S.line_text, sizeof text);
    // Cleared ahead of the early returns, so a text that is not drawn leaves sent_hook nothing to
    // append.
    S.line_width = 0;
    const int32_t s0 = int32_t(ctx->r[screens::kS0]);
    if (S.packet == 0 || text[0] == 0 || s0 > kImageWidth) return;
    const int x0 = s0 + 8;
    // With s0 at 100 the text starts at 108; if it ends at 158, line_start is 108 and line_width
    // 50. Measuring first drops a text that is too long as a whole.
    const int end = measure(m, text, x0);
    if (end <= x0 || end > kImageWidth) return;
    draw(m, text, x0);
    S.line_start = uint32_t(x0);
    S.line_width = uint32_t(end - x0);
}

void sent_hook(cpu_state* ctx, uint32_t) {
    if (ctx->r[screens::kRa] != kSentReturn || !acting()) return;
    // The pending state is copied and cleared before any return, so it acts on one drawing at
    // most.
    const uint32_t k = S.packet, width = S.line_width;
    const bool restored = S.restored, hide = S.changed || S.resumed;
    S.packet = 0;
    S.resumed = S.changed = S.restored = false;
    S.line_text[0] = 0;
    S.line_width = 0;
    if (k == 0) return;
    const screens::Memory m = screens::memory(ctx);
    if (hide && !restored) {
        m.write32(k, m.read32(k) & 0x00FFFFFFu);  // no words: the game's sprite is skipped
        return;
    }
    // 0xB00 is 256 * 11, so the packet is built just past the image's 11 glyph rows. It is written
    // as words and needs an aligned address.
    const uint32_t e = m.read32(kImage) + 0xB00u;
    const bool can_append = width != 0 && e % 4 == 0;
    if (!pause_kind(int(m.read8(kPauseByte)))) {
        if (can_append) append_line(m, k, e, 0x808080u, width);
        return;
    }
    // In a pause only a packet whose colour is black is touched; any other returns before the
    // second line is added.
    for (uint32_t i = 4; i <= 6; ++i)
        if (m.read8(k + i) != 0) return;
    // Red shows for 5 of every 30 countdown values: 59 leaves 29 and flashes, 54 leaves 24 and
    // does not.
    const bool flash = m.read8(kLevelType) == 7 && m.read32(kMessageCountdown) == 665 &&
                       int32_t(m.read32(kLevelCountdown)) % 30 >= 25;
    if (can_append) append_line(m, k, e, 0, width);
    const uint8_t colour[3] = {uint8_t(flash ? 0xFF : 0x80), uint8_t(flash ? 0 : 0x80), uint8_t(flash ? 0 : 0x80)};
    for (uint32_t i = 0; i < 3; ++i) m.write8(k + 4 + i, colour[i]);
}

void tick_hook(cpu_state*, uint32_t) {
    // last_kind and previous_kind are kept, since pause_leave compares kinds across ticks.
    S.resumed = S.changed = S.armed = S.restored = false;
    S.packet = 0;
    S.line_text[0] = 0;
    S.line_width = 0;
}

void read_switch(const char* value) {
    if (value && value[0] == '0') switched_off = true;
}

bool off() { return switched_off; }

bool register_hooks(const screens::Registry& registry) {
    const struct {
        const char* group;
        uint32_t pc;
        MorvelantV4::PcHookFn fn;
    } hooks[] = {{"vantorque.list_message.draw", 0x800427D0u, draw_hook},
                 {"vantorque.list_message.loads", 0x8004D348u, loads_hook},
                 {"vantorque.list_message.sent", 0x8004D684u, sent_hook},
                 {"vantorque.list_message.tick", 0x80039450u, tick_hook}};
    for (const auto& h : hooks) {
        if (registry.pc_hook(h.group, h.pc, h.fn)) continue;
        // Hooks registered before the refused one stay in place; switched_off makes them do
        // nothing through acting().
        switched_off = true;
        std::fputs("vantorque: failed to register the countdown line hooks\n", stderr);
        return false;
    }
    return true;
}

void reset() {
    S = CountdownLineState{};
    switched_off = false;
}

}  // namespace vantorque::countdown_line
