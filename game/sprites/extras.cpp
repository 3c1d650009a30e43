// The fourth sprite site's extras, read from the object and its animation frames.
#include "game/camera/vertical_camera.h"
#include "game/sprites/sprites_internal.h"

namespace vantorque::sprites {
namespace {

// Fills the optional fields of a captured sprite: band, glow radius, texture inset, key, kind and
// material. kind3_extras reads the object from s6 and its record from s5, gathers frame list,
// header, mode, code and animation into one Frame, and the helpers decide from that. A header
// alone doesn't identify a frame for the glow or the inset: its size and a data word are compared
// with the shared frame tables too.
constexpr uint32_t kBandBase = 0x800775D0u, kFrameCounter = 0x800716F8u, kKeyBits = 0x80071518u,
                   kMaterial1 = 0x80057998u, kMaterial2 = 0x80057798u;
constexpr uint32_t kGlowHeader = 0x06001640u, kP1 = 0x040014B0u, kP2 = 0x060014E0u, kP3 = 0x06000CE8u,
                   kPlainKey = 0x080013BCu, kGroundKey = 0x06000C28u;

struct Frame {
    uint32_t frames, header;
    int mode, base, code, animation;
};

// Zero unless both frame 0 and frame 64 match known rows. The radius doubles with each animation
// step: 3 gives 4750, 4 gives 9500 and 6 gives 38000.
float glow_radius(cpu_state* c, const Frame& f) {
    if (f.mode != 4 || f.base != 64 || f.code != 64 || f.header != kGlowHeader) return 0;
    if (f.animation < 3 || f.animation > 6 || c->read32(c->r[s6] + 0x84) != 64) return 0;
    const FrameTables& t = frame_tables();
    const uint32_t frame64 = f.frames + 20 * 64;
    if (!frame_record_matches(c, f.frames, f.header, t.groups[kL][0]) ||
        !frame_record_matches(c, frame64, c->read32(frame64 + 4), t.glow))
        return 0;
    return 4750.0f * float(1 << (f.animation - 3));
}

// The pointer goes into the shared table, so it is stale once reset_frame_tables has run.
const SingleRow* single(Select s, uint32_t key) {
    for (const SingleRow& row : frame_tables().singles)
        if (row.select == s && row.key == key) return &row;
    return nullptr;
}

// The row the key word compares the first frame with; null for the first row of group K.
const SingleRow* key_row(const Frame& f, bool p3) {
    // The order decides: exact headers come before those tied to a mode, and the match on the low
    // 24 bits, which ignores the frame count in the top byte, comes last.
    if (p3) return single(Select::p3, kP3);
    if (const SingleRow* row = single(Select::header, f.header)) return row;
    if (f.mode == 4)
        if (const SingleRow* row = single(Select::header_u4, f.header)) return row;
    if (f.mode == 4 || f.mode == 1)
        if (const SingleRow* row = single(Select::header_u4_or_1, f.header)) return row;
    if (const SingleRow* row = single(Select::low24, f.header & 0xFFFFFFu)) return row;
    return nullptr;
}

bool first_frame_matches(cpu_state* c, const Frame& f, const SingleRow* row) {
    if (!row) return frame_record_matches(c, f.frames, f.header, frame_tables().groups[kK][0]);
    if (row->select != Select::low24) return frame_record_matches(c, f.frames, f.header, row->row);
    // The table row is shared, so a copy takes on the frame's own header; width, height and data
    // word then decide.
    FrameRow any = row->row;  // compared without its header
    any.header = f.header;
    return frame_record_matches(c, f.frames, f.header, any);
}

}  // namespace

void kind3_extras(cpu_state* c, SpriteProjection& p) {
    const uint32_t obj = c->r[s6], s = c->r[s5];
    const int32_t band_start = int32_t(c->read32(obj + 244));
    // Needs no extent, so it runs before the early return. A word of 300, a start of 200 and a
    // base value of 50 give (300 - 200 - 50) * 8 = 400.
    if (band_start > 0) {
        p.band = (int32_t(c->read16(s + 40)) - band_start - int32_t(c->read32(kBandBase))) * 8;
        p.band_valid = 1;
    }
    if (!p.extent_valid) return;
    Frame f{};
    f.frames = c->read32(obj);
    f.header = c->read32(f.frames + 4);
    f.mode = int(c->read8(s + 0x3A));
    f.base = int(c->read8(s + 0x3B));
    f.code = int(c->r[s0] & 0xFF) + f.base;
    f.animation = int(c->read8(s + 0x3C));
    p.glow_radius = glow_radius(c, f);

    const bool p1 = f.header == kP1 && f.mode == 4 && f.code >= 48 && f.code <= 54;
    const bool p2 = f.header == kP2 && f.mode == 4 && f.code >= 100 && f.code <= 115;
    const FrameWord first = frame_record_word(c, f.frames, f.header);
    // Size and data word are already compared here, which is why the key block below accepts p3
    // without first_frame_matches.
    const bool p3 = f.header == kP3 && c->read8(f.frames + 8) == 0x30 && c->read8(f.frames + 9) == 0x90 &&
                    first.valid && first.word == 0x1C184D4Du;
    const bool special = p3 && f.mode == 4 && f.code >= 60 && f.code <= 83;
    bool special_row = false;
    if (p1 || p2 || special || (f.mode == 1 && f.code >= 30 && f.code <= 79) ||
        (f.mode == 4 && ((f.code >= 60 && f.code <= 67) || (f.code >= 80 && f.code <= 93)))) {
        const uint32_t J = f.frames + 20 * uint32_t(f.code), H = c->read32(J + 4);
        const FrameWord w = frame_record_word(c, J, H);
        if (w.valid) {
            const UvInset u = sprite_uv_inset(f.code, H, int(c->read8(J + 8)), int(c->read8(J + 9)), f.animation,
                                              w.word, c->read32(kFrameCounter), special);
            std::copy(u.inset, u.inset + 4, p.uv_inset);
            special_row = u.special_row;
        }
    }

    const SingleRow* row = key_row(f, p3);
    if (p3 || first_frame_matches(c, f, row)) {
        const uint32_t g = vertical_camera::state_load_generation();
        // A null row at this point means the matched first row of group K, not a failed lookup,
        // since first_frame_matches has passed.
        const bool plain = !row || (row->select == Select::header && row->key == kPlainKey);
        // Bits 0 to 16 hold the word plus 2 with room for the carry (0xFFFF gives 0x10001), bits
        // 17 to 20 the kKeyBits value and bit 22 the flag. Bits 21 and 23 hold the two low bits of
        // the generation, so they repeat after four.
        p.key = ((c->read16(s + 20) + 2) & 0x1FFFFu) | (c->read8(kKeyBits) & 0xFu) << 17 | (g & 1u) << 21 |
                uint32_t(special_row || f.mode == 7 || !plain) << 22 | (g >> 1 & 1u) << 23;
        if (row && row->key == kGroundKey) p.kind_code = 2;
    }
    // Comes after the key block so that modes 7 and 8 override the ground kind.
    if (f.mode == 7 || f.mode == 8) p.kind_code = 1;
    if (p.kind_code) {
        const uint32_t b = c->read8(s + 73);
        // Signed fixed point with eight fraction bits: 0x0180 becomes 1.5 and 0xFF00 becomes -1.
        p.material[0] = float(int16_t(c->read16(kMaterial1 + 2 * b))) / 256.0f;
        p.material[1] = float(int16_t(c->read16(kMaterial2 + 2 * b))) / 256.0f;
    }
}

}  // namespace vantorque::sprites
