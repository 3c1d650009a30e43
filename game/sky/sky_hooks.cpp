// The sky's set-up sites (left edge twice, scroll, right edge, sprite) and its six draw
// sites, each acting only on the instruction word it expects at its PC.
#include "game/sky/sky_hooks.h"

#include <algorithm>
#include <cstring>

#include "game/screens/guest.h"
#include "game/sky/sky_internal.h"

namespace vantorque::sky {
namespace {

constexpr uint32_t kLeftFirst = 0x8003B328u, kLeftAgain = 0x8003B638u, kLeftWord = 0x8FB80040u;
constexpr uint32_t kScroll = 0x8003B338u, kScrollWord = 0x00621821u;
constexpr uint32_t kRight = 0x8003B348u, kRightWord = 0x8FB80028u;
constexpr uint32_t kSprite = 0x8003B5A8u, kSpriteWord = 0x8F8205B8u;
constexpr uint32_t kFrameCounter = 0x8005B920u, kLayoutCell = 0x80071704u;
constexpr int kV1 = 3, kA1 = 5, kT1 = 9, kS0 = 16, kS1 = 17, kT8 = 24, kSp = 29;
// 63 has the low six bits set, one for each entry of kDrawSites.
constexpr uint32_t kSeenFrames = 300, kAllSites = 63;

// `reg` is the register that holds the packet's address when the instruction at `pc` is reached.
struct DrawSite {
    uint32_t pc, word;
    int reg;
};
// An entry's position is its bit in draw_mask, so reordering changes what a mask selects: 0x20
// picks the last entry alone.
constexpr DrawSite kDrawSites[] = {{0x8003BB88u, 0xA6030016u, kS0}, {0x8003BFB0u, 0xA6030016u, kS0},
                                   {0x8003C848u, 0xA6030016u, kS0}, {0x8003CAD4u, 0xA6020016u, kS0},
                                   {0x8003D488u, 0xA2060025u, kS0}, {0x800433A0u, 0x02A02821u, kA1}};

// left_edge leaves its two edges and the widening here for right_edge, which therefore relies on
// the left site having run before it.
struct State {
    int32_t left_unwidened = 0, widen = 0, left_projected = 0;
    uint32_t last_hook_frame = 0;
    SkyLayout sent_layout;
    bool seen = false;
    uint32_t seen_frame = 0;
    uint32_t draw_mask = kAllSites;
    // Zeroes any padding as well, because read_layout_once compares whole layouts with memcmp.
    State() { std::memset(&sent_layout, 0, sizeof sent_layout); }
};
State& state() {
    static State s;
    return s;
}

int32_t reg(const cpu_state* c, int r) { return int32_t(c->r[r]); }

void read_layout_once(cpu_state* c, uint32_t frame) {
    State& s = state();
    // Further calls within the same frame do nothing, so the record is read and compared once per
    // frame.
    if (frame == s.last_hook_frame) return;
    s.last_hook_frame = frame;
    const uint32_t record = c->read32(kLayoutCell);
    const SkyLayout l = read_layout(c->read32, record);
    const bool changed = std::memcmp(&l, &s.sent_layout, sizeof l) != 0;
    if (changed) {
        s.sent_layout = l;
        // A layout that has become empty is forwarded too, so the renderer hears that the sky map
        // is gone.
        runtime().forward_map(l.rows, l.columns, l.row_height, kPanoramaWidth, 160, &l.tiles[0].x, l.irregular);
    }
    if (l.rows == 0) return;
    // Reached only when read_layout accepted the record, which means its address was checked
    // before these two further reads.
    update_picture(l, int32_t(c->read32(record + 1280)), int32_t(c->read32(record + 1284)), changed, frame);
}

void left_edge(cpu_state* c, bool first) {
    State& s = state();
    s.left_unwidened = reg(c, kT8);
    const uint32_t sp = c->r[kSp];
    // Decided at the first site only; the second left site and right_edge reuse it, so both edges
    // are widened alike.
    if (first) s.widen = c->read32 && c->read32(sp + 0x50) == 0 ? 4 : 0;
    int32_t x = reg(c, kT8);
    // Only edges strictly inside 0 to 320 move, and not past 0: with widen 4, 100 becomes 96 and 2
    // becomes 0, while 0 and 320 stay.
    if (x >= 1 && x <= 319) x = std::max(0, x - s.widen);
    x = runtime().widescreen_x(x, 0);
    c->r[kT8] = uint32_t(x);
    s.left_projected = x;
    // The second site ends here: the strip's start, horizon and layout are handled at the first
    // one, and they need a memory reader.
    if (!first || !c->read32) return;
    runtime().strip_begin(c->read32(sp + 0x50));
    runtime().strip_horizon(c->r[kT1] != 0 ? 0 : c->read32(sp + 0x48));
    read_layout_once(c, c->read32(kFrameCounter));
}

void scroll(cpu_state* c) {
    // The sum is taken in 64 bits so that two 32-bit values cannot overflow. A negative sum moves
    // the scroll forward by one panorama width, once.
    if (int64_t(reg(c, kV1)) + reg(c, kT8) < 0) c->r[kV1] += uint32_t(kPanoramaWidth);
    runtime().set_scroll(reg(c, kV1), kPanoramaWidth, kTileWidth);
}

void right_edge(cpu_state* c) {
    State& s = state();
    // Takes the right edge before the register is overwritten below, paired with the left edge as
    // it was before widening.
    runtime().strip_limits(s.left_unwidened, reg(c, kT8));
    int32_t x = reg(c, kT8);
    if (x >= 1 && x <= 319) x = std::min(x + s.widen, 320);
    x = runtime().widescreen_x(x, 1);
    c->r[kT8] = uint32_t(x);
    runtime().set_edges(s.left_projected, x);
}

void sprite(cpu_state* c) {
    State& s = state();
    // Without a memory reader an earlier sighting is forgotten too, since there is no frame number
    // to date the new one.
    s.seen = c->read32 != nullptr;
    if (s.seen) s.seen_frame = c->read32(kFrameCounter);
    runtime().widen_sprite(c, c->r[kS1]);
    runtime().strip_sprite(c, c->r[kS1]);
}

// Both upper bounds leave 40 bytes from the packet's start to the end of their range, more than
// note_centre reads.
bool packet_in_ram(uint32_t p) {
    return (p >= 0x80000000u && p <= 0x801FFFD8u) || (p >= 0x80800000u && p <= 0x80FFFFD8u);
}

// A four-point textured polygon whose left and right pairs share their x is noted with
// its centre, so that widescreen moves it whole.
void note_centre(cpu_state* c, uint32_t p) {
    if (!packet_in_ram(p) || !c->read8 || !c->read16 || !c->read32) return;
    // The mask drops the two lowest bits, so the codes 0x2C to 0x2F all pass.
    if ((c->read8(p + 7) & 0xFCu) != 0x2Cu) return;
    int32_t x[4];
    // The vertices lie 8 bytes apart. The casts restore the sign of a 16-bit x, so 0xFFF6 is read
    // as -10.
    for (int v = 0; v < 4; ++v) x[v] = int16_t(uint16_t(c->read16(p + 8 + 8 * uint32_t(v))));
    if (x[0] != x[2] || x[1] != x[3]) return;
    // The centre rounds up: x values of 10 and 21 give a span of 11 and a centre of 10 + 6 = 16.
    const int32_t lo = std::min(x[0], x[1]), span = std::max(x[0], x[1]) - lo;
    if (span <= 2047) runtime().note_quad_centre(c, p, lo + (span + 1) / 2);
}

}  // namespace

// The mask governs only the noting of centres; the packet hook runs at a matching site whatever
// the mask. Bits above the six sites are discarded.
void set_draw_hook_mask(uint32_t mask) { state().draw_mask = mask & kAllSites; }
uint32_t draw_hook_mask_default() { return kAllSites; }

bool seen_recently(uint32_t frame) {
    const State& s = state();
    // Seen at frame 1000, the sky counts as recent up to frame 1300. A frame number below
    // seen_frame wraps to a huge difference and normally gives false.
    return s.seen && frame - s.seen_frame <= kSeenFrames;
}

// Puts the draw mask back to all sites as well, but leaves replaced Runtime slots in place.
void reset() {
    state() = State{};
    reset_capture();
}

}  // namespace vantorque::sky

namespace sk = vantorque::sky;

extern "C" void vantorque_sky_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    if (!ctx || phase != 1) return;
    // Both left sites expect the same word, so only the PC tells left_edge which of them it is.
    if ((pc == sk::kLeftFirst || pc == sk::kLeftAgain) && word == sk::kLeftWord) sk::left_edge(ctx, pc == sk::kLeftFirst);
    else if (pc == sk::kScroll && word == sk::kScrollWord) sk::scroll(ctx);
    else if (pc == sk::kRight && word == sk::kRightWord) sk::right_edge(ctx);
    else if (pc == sk::kSprite && word == sk::kSpriteWord) sk::sprite(ctx);
}

extern "C" void vantorque_sky_draw_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase) {
    if (!ctx || phase != 1 || vantorque::screens::shadow_pass_active()) return;
    for (int i = 0; i < int(std::size(sk::kDrawSites)); ++i) {
        const sk::DrawSite& site = sk::kDrawSites[i];
        if (site.pc != pc || site.word != word) continue;
        const uint32_t p = ctx->r[site.reg];
        sk::runtime().packet_hook(ctx, pc, p, phase);
        if (sk::state().draw_mask >> i & 1u) sk::note_centre(ctx, p);
        return;
    }
}
