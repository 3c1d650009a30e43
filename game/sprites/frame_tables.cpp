// The frame tables and the texture insets chosen from them.
#include <algorithm>
#include <cmath>

#include "game/sprites/sprite_projection.h"

namespace vantorque::sprites {
namespace {

// Holds the known frame rows and derives a frame's texture inset from the row it matches. build
// sizes the groups from these counts and lets the included rows fill them; frame_tables builds the
// one shared copy on first use, and reset_frame_tables replaces its contents. A row is accepted
// only when header, width, height and data word all agree, and a frame without such a row gets a
// zero inset.
constexpr int kRows[kGroups] = {6, 7, 12, 9, 7, 7, 11, 7, 8, 14, 40, 38};
// The single rows in the order the key word tries them; unknown ones stay zero.
constexpr std::pair<uint32_t, Select> kSingles[] = {
    {0x040014B0u, Select::header},    {0x060014E0u, Select::header},      {0x080013BCu, Select::header},
    {0x0600153Cu, Select::header},    {0x04000468u, Select::header},      {0x04001B8Cu, Select::header},
    {0x0400102Cu, Select::header},    {0x06001928u, Select::header},      {0x06000D2Cu, Select::header},
    {0x0400086Cu, Select::header},    {0x09001370u, Select::header_u4},   {0x06000C28u, Select::header_u4_or_1},
    {0x0000172Cu, Select::low24},     {0x06000CE8u, Select::p3}};

FrameTables build() {
    FrameTables t{};
    for (int g = 0; g < kGroups; ++g) t.groups[size_t(g)].assign(size_t(kRows[g]), FrameRow{});
    for (const auto& [key, select] : kSingles) t.singles.push_back({key, select, FrameRow{}});
// Each included row writes straight into its group, so its index must lie below that group's count
// in kRows.
#define FRAME_ROW(g, i, h, d, w, ht, a, b, c, e, f, k, m, n) \
    t.groups[g][i] = {h, d, w, ht, {a, b, c, e}, {f, k, m, n}};
// A row whose key and select pair is absent from kSingles changes nothing.
#define SINGLE_ROW(k, sel, h, d, w, ht)       \
    for (auto& one : t.singles)                \
        if (one.key == (k) && one.select == Select::sel) one.row = {h, d, w, ht, {}, {}};
#include "game/sprites/frame_rows.inc"
#undef FRAME_ROW
#undef SINGLE_ROW
    return t;
}

// An unfilled group row has header 0, while a valid data word needs a header size of at least 8,
// so such a row matches no frame.
bool row_matches(const FrameRow& row, uint32_t header, int width, int height, uint32_t data) {
    return row.header == header && row.width == width && row.height == height && row.data == data;
}

// The ranges overlap, for example on codes 80 to 86, so a code only proposes a row and row_matches
// decides. A modulo makes codes cycle through the rows: in group kA code 87 gives (87 - 80) % 6 =
// row 1.
struct GroupRange {
    Group group;
    int first, last, modulo;  // modulo 0: code - first
};
constexpr GroupRange kGroupRanges[] = {{kA, 80, 91, 6},  {kB, 60, 66, 0},  {kC, 60, 83, 12},
                                       {kD, 80, 88, 0},  {kE, 80, 86, 0},  {kF, 80, 86, 0},
                                       {kG, 80, 90, 0},  {kH, 48, 54, 0},  {kI, 100, 115, 8}};

const FrameRow* group_row(Group g, int code, int first, int modulo) {
    const auto& rows = frame_tables().groups[g];
    const size_t i = size_t(modulo ? (code - first) % modulo : code - first);
    return i < rows.size() ? &rows[i] : nullptr;
}

}  // namespace

FrameTables& frame_tables() {
    static FrameTables tables = build();
    return tables;
}

void reset_frame_tables() { frame_tables() = build(); }

FrameWord frame_record_word(cpu_state* ctx, uint32_t record, uint32_t header) {
    if (!ctx->read32) return {0, false};
    // The block must be word-aligned and lie wholly within the 2 MB from 0x80000000. The word
    // comes from its middle, rounded down to four bytes: size 0x1CE gives offset 0xE7, read at
    // 0xE4.
    const uint32_t block = ctx->read32(record), size = header & 0xFFFFu;
    if (size < 8 || block < 0x80000000u || block > 0x801FFFFFu || (block & 3) || block + size > 0x80200000u)
        return {0, false};
    return {ctx->read32(block + ((size / 2) & ~3u)), true};
}

bool frame_record_matches(cpu_state* ctx, uint32_t record, uint32_t header, const FrameRow& row) {
    if (!ctx->read8) return false;
    const FrameWord w = frame_record_word(ctx, record, header);
    return w.valid && row_matches(row, header, int(ctx->read8(record + 8)), int(ctx->read8(record + 9)), w.word);
}

UvInset sprite_uv_inset(int code, uint32_t header, int width, int height, int animation, uint32_t data_word,
                        uint32_t frame_counter, bool special) {
    UvInset out{};
    const FrameRow* row = nullptr;
    bool blended = false, group = false;
    // Runs through the ranges without stopping, so a later match replaces an earlier one together
    // with its blended flag.
    for (const GroupRange& r : kGroupRanges) {
        if (code < r.first || code > r.last || (r.group == kC && !special)) continue;
        const FrameRow* candidate = group_row(r.group, code, r.first, r.modulo);
        if (candidate && row_matches(*candidate, header, width, height, data_word)) {
            row = candidate;
            blended = r.group == kB;
            group = true;
        }
    }
    const int count = int(header >> 24);
    bool weighted = group;
    // Codes 40 to 67 suit both groups kK and kL: a count of four selects kK, another count kL.
    // Codes 68 to 79 with another count have no row.
    if (!row) {
        const auto& t = frame_tables().groups;
        if (code >= 80 && code <= 93) {
            row = group_row(kJ, code, 80, 0);
            weighted = true;
        } else if (count == 4 && code >= 40 && code <= 79) {
            row = group_row(kK, code, 40, 0);
            blended = weighted = true;
        } else if (code >= 30 && code <= 67) {
            row = &t[kL][size_t(code - 30)];
        }
        if (!row || !row_matches(*row, header, width, height, data_word)) return out;
    }
    // count and both sizes are divisors below, so zeros must leave here.
    if (count == 0 || count < animation || width == 0 || height == 0) return out;
    out.special_row = group || blended;  // a group row, or group K
    const float m = weighted ? float(frame_counter & 1) + 0.5f : 0.0f;
    // With count 4 and animation 3, a weighted row gives 0.5 - 2.5 / 4 = -0.125 on even counter
    // values and 0.5 - 1.5 / 4 = 0.125 on odd ones, so it alternates between set1 and set2.
    // Unweighted it stays at -0.25.
    const float t = std::clamp(0.5f - (float(animation) - m) / float(count), -0.5f, 0.5f);
    const int8_t* chosen = t < 0 ? row->set1 : row->set2;
    float s = std::fabs(t) * 0.25f;
    if (blended) s *= 0.4f;
    for (int k = 0; k < 4; ++k) {
        const float size = float(k % 2 ? height : width);
        // Blended rows add a part that doesn't depend on the animation: set values 4 and 6 give 10
        // * 0.125 * 0.6 = 0.75 before the division by the size.
        const float base = blended ? float(row->set1[k] + row->set2[k]) * 0.125f * 0.6f : 0.0f;
        out.inset[k] = (base + float(chosen[k]) * s) / size;
    }
    return out;
}

}  // namespace vantorque::sprites
