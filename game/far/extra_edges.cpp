// The extra edge blocks: walls and gaps the game's own blocks miss, drawn by calling its
// sector-edge routine again with a block of ours on the guest stack.
#include <algorithm>
#include <cstring>

#include "game/far/edge_pass.h"
#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/level_fixes.h"
#include "game/far/view_runtime.h"

namespace vantorque::far_rendering {
namespace {

// Draws added edge blocks from sector_edges_hook, before the game's own call of the routine goes
// on. add_level_edges and add_gap_edge check the return address, the level and words of the block
// at a0, and only on a full match hand a word table to draw_extra_edges. That function lends the
// table to the guest on its stack, runs the routine on it and puts the borrowed state back, so the
// game's call starts with the arguments it was given.
constexpr uint32_t kEdgeRoutine = 0x80046134u, kSectorDraw = 0x800411A4u;
constexpr uint32_t kLevel = 0x80071354u, kLoadedLevel = 0x80071518u;

struct ExtraBlock {
    bool complete;
    uint32_t words[82];
};
// n is dropped, and level3_block finds block n at index n - 1, so the entries must stand in the
// order of their numbers, starting from 1.
#define VT_EXTRA_BLOCK(n, complete, ...) {complete != 0, {__VA_ARGS__}},
const ExtraBlock kLevel3Blocks[] = {
#include "game/far/level3_blocks.inc"
};
#undef VT_EXTRA_BLOCK

// draw_extra_edges accepts only tables of 56, 82 or 12 words, so a table of another length needs
// its own case there.
const uint32_t kLevel1Wall[56] = {
    0x000044FFu, 0x0000000Cu, 0x81808180u, 0x2B2B8080u, 0x421F3DFFu, 0x41E28080u, 0x4182B880u, 0x0182B860u,
    0x01E28060u, 0x03B2B080u, 0x0352EC80u, 0xFFFFFFFFu, 0x00002080u, 0x01005200u, 0x01807024u, 0x00C01200u,
    0xFFFFFFFFu, 0x000044FFu, 0x0000000Cu, 0x81808180u, 0x2B2B8080u, 0x421F3DFFu, 0x47631080u, 0x47034C80u,
    0x07034C60u, 0x07631060u, 0x05331C80u, 0x0592E080u, 0xFFFFFFFFu, 0x00002080u, 0x01005000u, 0x00403024u,
    0x01807200u, 0xFFFFFFFFu, 0x000054FFu, 0x0000000Cu, 0x802B2B80u, 0x81818181u, 0x3DFF35BAu, 0x01E28080u,
    0x03B2B080u, 0x0592E080u, 0x07631080u, 0x01E28060u, 0x03B2B060u, 0x0592E060u, 0x07631060u, 0xFFFFFFFFu,
    0x00001024u, 0x01404200u, 0x00402024u, 0x01805200u, 0x00803024u, 0x01C06200u, 0xFFFFFFFFu, 0xFFFFFFFFu};
const uint32_t kGapEdge[12] = {0x00002CFFu, 0x00000004u, 0x3A3A2121u, 0x06031000u, 0x06029000u, 0x04029000u,
                               0x04031000u, 0xFFFFFFFFu, 0x000013D8u, 0x00803240u, 0xFFFFFFFFu, 0xFFFFFFFFu};
const uint32_t kLevel5GapEdge[12] = {0x00002CFFu, 0x00000004u, 0x3A213A3Au, 0x06035000u, 0x0602D000u, 0x0402D000u,
                                     0x04035000u, 0xFFFFFFFFu, 0x000013CCu, 0x00803240u, 0xFFFFFFFFu, 0xFFFFFFFFu};

// The routine entered from the game's sector drawing for an entry of the current list.
bool drawing_sector(const cpu_state* ctx, const screens::Memory& m) {
    return ctx->r[screens::kRa] == kSectorDraw && is_sector_entry(m, ctx->r[17]);
}

void level1_wall(cpu_state* ctx, const screens::Memory& m, uint32_t a0) {
    const uint32_t cursor = m.read32(kPacketCursor);
    bool room_for_packets = false;
    {
        std::lock_guard<std::mutex> hold(lock());
        // A packet area in RAM spans 0x11000 bytes, so asking for 0x12000 can succeed only when
        // the area lies in the mod window. The lock is let go before drawing, because the
        // routine's sites take the same mutex in run_edge_site.
        room_for_packets = packet_span_ok(cursor, 0x12000);
    }
    if (!room_for_packets || !record_names(m, 0x80077938u, a0, 5132, 864, 446) ||
        !holds(m, a0,
               {{0, 752895},
                {4, 392},
                {1368, 0x03429080u},
                {1372, 0x0A00A000u},
                {1416, 0x07C35080u},
                {1420, 0x0D01C200u},
                {1456, 0x0443F024u},
                {1460, 0x1003B200u},
                {1472, 0x10843024u},
                {1476, 0x08C41100u}}))
        return;
    const uint32_t list = m.read32(0x8007162Cu);
    // Offset 256 is entry 32 at 8 bytes each, which is why the count must be above 32; byte 263 is
    // the last one read.
    if (int32_t(m.read32(0x800717B4u)) <= 32 || !in_ram(list, 263) ||
        !holds(m, list, {{256, 0x39140060u}, {260, 10354815}, {72, 0x39140040u}, {76, 10420319}}))
        return;
    draw_extra_edges(ctx, kLevel1Wall, 56);
}

void level3_edges(cpu_state* ctx, const screens::Memory& m, uint32_t a0, uint32_t id) {
    static const struct {
        uint32_t id, a, b, c, first, second;
        int block;
    } rows[] = {{0xD6, 0x2320, 0x654, 0x640, 0x4015, 8, 4},         {0xE0, 0x2A00, 0xAA0, 0x6EC, 0x2C02, 4, 5},
                {0xE2, 0x2A00, 0x744, 0x6EC, 0x8C21, 0x14, 6},      {0xF2, 0x2060, 0xD20, 0x5C0, 0x44CFF, 0x80, 1},
                {0xF3, 0x1FA0, 0x690, 0x5C0, 0x450FF, 0x84, 2},     {0xF4, 0x2600, 0xCE0, 0x5F0, 0x44CFF, 0x80, 1},
                {0xF5, 0x26C2, 0x6CA, 0x668, 0x444FF, 0x78, 3}};
    for (const auto& r : rows) {
        // Each id has one row, so a failed check on the matching row ends the search. Rows 0xF2
        // and 0xF4 share block 1.
        if (r.id != id) continue;
        if (!record_names(m, kSectorRecords + 4 * id, a0, r.a, r.b, r.c) || !holds(m, a0, {{0, r.first}, {4, r.second}}))
            return;
        if (const uint32_t* words = level3_block(r.block)) draw_extra_edges(ctx, words, 82);
        return;
    }
}

}  // namespace

// Numbers count from 1. Null covers both a number out of range and a block not flagged complete,
// and the caller then draws nothing.
const uint32_t* level3_block(int n) {
    if (n < 1 || n > int(std::size(kLevel3Blocks)) || !kLevel3Blocks[n - 1].complete) return nullptr;
    return kLevel3Blocks[n - 1].words;
}

void draw_extra_edges(cpu_state* ctx, const uint32_t* words, uint32_t n) {
    // The room taken is 4 * n rounded up to 16 bytes: 56 words take 224, 82 take 336 rather than
    // 328, and 12 take 48. Any other n gives 0 and is refused below.
    const uint32_t below = n == 56 ? 224 : n == 82 ? 336 : n == 12 ? 48 : 0;
    const uint32_t sp = ctx->r[29], at = sp - below;
    // sp < below catches the subtraction wrapping under zero before the address is used.
    if (below == 0 || sp < below || (at & 3) || !in_ram(at, 4 * n)) return;
    uint32_t stack[82];
    for (uint32_t i = 0; i < n; ++i) stack[i] = ctx->read32(at + 4 * i);
    for (uint32_t i = 0; i < n; ++i) ctx->write32(at + 4 * i, words[i]);
    uint32_t r[32], gte_data[32], gte_ctrl[32];
    std::memcpy(r, ctx->r, sizeof r);
    std::memcpy(gte_data, ctx->gte_data, sizeof gte_data);
    std::memcpy(gte_ctrl, ctx->gte_ctrl, sizeof gte_ctrl);
    const uint32_t pc = ctx->pc, hi = ctx->hi, lo = ctx->lo;
    // sp goes down to the block itself, so the routine's own frame grows below it and cannot
    // overwrite the words being read; a0 is the block argument.
    ctx->r[29] = ctx->r[4] = at;
    // Keeps sector_edges_hook from running for this call. Otherwise it would reset the pass and
    // add the same edges again without end.
    in_extra_call() = true;
    view::runtime().call_guest(ctx, kEdgeRoutine, r[screens::kRa]);
    in_extra_call() = false;
    // The registers, the GTE and the borrowed stack words go back. Other guest memory the routine
    // wrote stays as it is, which is how the added packets survive.
    std::memcpy(ctx->r, r, sizeof r);
    std::memcpy(ctx->gte_data, gte_data, sizeof gte_data);
    std::memcpy(ctx->gte_ctrl, gte_ctrl, sizeof gte_ctrl);
    ctx->pc = pc, ctx->hi = hi, ctx->lo = lo;
    for (uint32_t i = 0; i < n; ++i) ctx->write32(at + 4 * i, stack[i]);
}

void add_level_edges(cpu_state* ctx) {
    const screens::Memory m = screens::memory(ctx);
    const uint32_t level = m.read8(kLevel);
    // The two level bytes must agree, so no block is added while they differ.
    if (!drawing_sector(ctx, m) || level != m.read8(kLoadedLevel) || (level != 1 && level != 3) ||
        !view::runtime().arena_on())
        return;
    const uint32_t id = m.read8(ctx->r[17] + 4), a0 = ctx->r[4];
    if (level == 1 && id == 149) level1_wall(ctx, m, a0);
    // 214 and 245 are 0xD6 and 0xF5, the lowest and highest ids in the rows of level3_edges; widen
    // this range when adding a row outside it.
    if (level == 3 && id >= 214 && id <= 245) level3_edges(ctx, m, a0, id);
}

void add_gap_edge(cpu_state* ctx) {
    const screens::Memory m = screens::memory(ctx);
    const uint32_t a0 = ctx->r[4];
    if (ctx->r[screens::kRa] != kSectorDraw || (a0 & 3) || room(a0) < 0) return;
    // 3015 is the last byte of the word at offset 3012, so the room test must come before holds
    // reads that far. The same goes for 3695 and 3692 below.
    if (room(a0) >= 3015 && holds(m, a0, {{0, 40973}, {1232, 775423}, {3008, 0x110433CCu}, {3012, 0x0F445240u}})) {
        draw_extra_edges(ctx, kGapEdge, 12);
        return;
    }
    if (m.read8(kLevel) == 5 && m.read8(kLoadedLevel) == 5 && room(a0) >= 3695 &&
        holds(m, a0, {{0, 62469}, {1324, 1032447}, {3688, 0x17C5D3C0u}, {3692, 0x15461240u}}))
        draw_extra_edges(ctx, kLevel5GapEdge, 12);
}

}  // namespace vantorque::far_rendering
