// The coverage map built from a display list at its start and written as a PGM picture
// at the next draw-offset change.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/bus/mem.h"
#include "gpu/gpu.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/port/gpu_decode.h"

namespace {

// Walks a display list in guest memory and paints what its commands would cover into a byte map,
// one value per kind of primitive. gpu_coverage_build follows the node links, node_words fetches
// each node and walk_node decodes it, carrying draw area and offset along. Builds add to the same
// map until gpu_coverage_dump_step writes the region out and asks for a clear, which the next
// build carries out. Builder keys must be noted before the build that uses them, since the dump
// step and gpu_coverage_restart forget them.
constexpr uint32_t kListEnd = 0xFFFFFFu, kNodeLimit = 0x40000, kBuilders = 256;

// The region starts out empty (x2 below x1) and a clear is requested, so the first build sets the
// region.
struct Coverage {
    GpuCoverageMap map;
    GpuCoverageClip region{0, 0, -1, -1};
    int built = 0, clear_requested = 1;
    uint32_t dumps = 0;
    uint32_t builders[kBuilders];
    uint32_t builder_count = 0;
    int folder_read = 0;
    char folder[512] = "";
    uint32_t node_limit = kNodeLimit;
};
Coverage cov;

bool builder(uint32_t key) {
    for (uint32_t i = 0; i < cov.builder_count; ++i)
        if (cov.builders[i] == key) return true;
    return false;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The node's words: straight from RAM when it lies in the first 2 MiB, else through the bus.
void node_words(uint32_t address, uint32_t n, uint32_t* out) {
    // Counts the header word as well: at 0x1FFFF0 a node of 3 words ends exactly at 0x200000 and
    // is copied, while one of 4 goes through the bus.
    if (address + 4 + 4 * n <= 0x200000u && !(address & 3)) {
        memcpy(out, mem_ram() + address + 4, 4 * n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) out[i] = mem_read32(address + 4 + 4 * i);
}

void zero_span(uint32_t pos, uint32_t size) {
    // The fill works in 16-pixel steps and ignores the draw area: x is rounded down and the width
    // up, so a width of 20 becomes 32. A span past the right or bottom edge is cut there, not
    // wrapped.
    const int32_t x0 = int32_t(pos & 0x3F0), y0 = int32_t((pos >> 16) & 0x1FF);
    const int32_t x1 = clamp(x0 + int32_t(((size & 0x3FF) + 15) & ~15u) - 1, 0, 1023);
    const int32_t y1 = clamp(y0 + int32_t((size >> 16) & 0x1FF) - 1, 0, 511);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) cov.map.bytes[y][x] = 0;
}

// The commands of one node into the map; the draw state carries on to the next node.
void walk_node(uint32_t address, const uint32_t* w, uint32_t n, GpuCoverageClip& area, int32_t& ox, int32_t& oy) {
    const uint32_t key = mem_dma_word_offset(address);
    for (uint32_t i = 0; i < n;) {
        const uint32_t op = w[i] >> 24;
        const int len = gpu_gp0_command_length(op);
        // Gives up on the rest of this node when a command has no usable length, is longer than 12
        // words or runs past the node's end. 0xA0-0xBF stop it too, because the pixel data behind
        // them would be read as commands.
        if (len <= 0 || len > 12 || i + uint32_t(len) > n || (op >= 0xA0 && op <= 0xBF)) return;
        const uint32_t* c = w + i;
        // Bit 25 marks a semi-transparent primitive; those leave the map unchanged.
        const bool opaque = !(c[0] & (1u << 25));
        if (op == 0xE3 || op == 0xE4) {
            (op == 0xE3 ? area.x1 : area.x2) = int32_t(c[0] & 0x3FF);
            (op == 0xE3 ? area.y1 : area.y2) = int32_t((c[0] >> 10) & 0x3FF);
        } else if (op == 0xE5) {
            ox = gpu_sign11(c[0]);
            oy = gpu_sign11(c[0] >> 11);
        } else if (op == 0x02) {
            zero_span(c[1], c[2]);
        } else if (op >= 0x20 && op <= 0x3F && opaque) {
            const GpuPacketRange* r = gpu_provenance_find(mem_dma_word_offset(address + 4 * i));
            // Value 3 is stored only where the map still holds 0, while 2 replaces whatever is
            // there. A polygon without a range record gets 2.
            gpu_coverage_polygon(&cov.map, &area, c, op, ox, oy, r && r->band_hi < r->band_lo ? 3 : 2);
        } else if (op >= 0x60 && op <= 0x7F && opaque) {
            // Opcode bits 3-4 choose the size: 0x74 gives index 2, an 8x8 sprite. Index 0 means a
            // size word follows, one word later for textured rectangles because the texture word
            // comes first.
            static const int32_t kFixed[4] = {0, 1, 8, 16};
            int32_t rw = kFixed[(op >> 3) & 3], rh = rw;
            if (rw == 0) {
                const uint32_t size = c[(op & 0x04) ? 3 : 2];
                rw = int32_t(size & 0x3FF);
                rh = int32_t((size >> 16) & 0x1FF);
            }
            // Only the node's first command can get value 1, and only if the node's key has a
            // sprite group or was noted as a builder.
            const bool depth = i == 0 && (gpu_sprite_group(key) != nullptr || builder(key));
            gpu_coverage_fill_rect(&cov.map, &area, ox + gpu_vertex_x(c[1]), oy + gpu_vertex_y(c[1]), rw, rh,
                                   depth ? 1 : 4);
        }
        i += uint32_t(len);
    }
}

}  // namespace

extern "C" {

// The environment is read once and the answer kept until gpu_coverage_forget_folder. An unset or
// empty variable gives null, which turns the file output off.
const char* gpu_coverage_folder(void) {
    if (!cov.folder_read) {
        cov.folder_read = 1;
        const char* v = getenv("PSX_COVERAGE_DUMP");
        snprintf(cov.folder, sizeof cov.folder, "%s", v ? v : "");
    }
    return cov.folder[0] ? cov.folder : nullptr;
}

void gpu_coverage_forget_folder(void) { cov.folder_read = 0; }

void gpu_coverage_set_node_limit(uint32_t nodes) { cov.node_limit = nodes ? nodes : kNodeLimit; }

void gpu_coverage_build(const GpuCoverageStart* s) {
    GpuCoverageClip area{s->area_x1, s->area_y1, s->area_x2, s->area_y2};
    int32_t ox = s->offset_x, oy = s->offset_y;
    // The region comes from the first list after a clear request; later lists, and area changes
    // inside a list, do not move it.
    if (cov.clear_requested) {
        cov.region = GpuCoverageClip{clamp(area.x1, 0, 1023), clamp(area.y1, 0, 511), area.x2 < 1023 ? area.x2 : 1023,
                                     area.y2 < 511 ? area.y2 : 511};
        for (int32_t y = cov.region.y1; y <= cov.region.y2; ++y)
            for (int32_t x = cov.region.x1; x <= cov.region.x2; ++x) cov.map.bytes[y][x] = 0;
        cov.clear_requested = 0;
    }
    // The count is the header's top 8 bits, so a node never has more than 255 words.
    uint32_t words[255];
    uint32_t address = mem_dma_word_offset(s->start);
    // The limit ends the walk on a list that links back to itself and never reaches the end
    // marker.
    for (uint32_t nodes = 0; nodes < cov.node_limit; ++nodes) {
        const uint32_t header = mem_read32(address);
        const uint32_t n = header >> 24;
        node_words(address, n, words);
        walk_node(address, words, n, area, ox, oy);
        const uint32_t next = header & kListEnd;
        if (next == kListEnd) break;
        address = mem_dma_word_offset(next);
    }
    cov.built = 1;
}

void gpu_coverage_dump_step(void) {
    const GpuCoverageClip& r = cov.region;
    const char* folder = gpu_coverage_folder();
    if (folder && cov.built && r.x2 >= r.x1 && r.y2 >= r.y1) {
        char path[600];
        snprintf(path, sizeof path, "%s/coverage_%06u.pgm", folder, cov.dumps);
        if (FILE* f = fopen(path, "wb")) {
            fprintf(f, "P5\n%d %d\n255\n", r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
            // Written row by row, as the region can be narrower than a map row.
            for (int32_t y = r.y1; y <= r.y2; ++y) fwrite(&cov.map.bytes[y][r.x1], 1, size_t(r.x2 - r.x1 + 1), f);
            fclose(f);
        }
    }
    // Counts even when no file was written, so the numbers in the file names can have gaps.
    ++cov.dumps;
    cov.clear_requested = 1;
    cov.built = 0;
    cov.builder_count = 0;
}

uint32_t gpu_coverage_dump_count(void) { return cov.dumps; }
const GpuCoverageMap* gpu_coverage_map(void) { return &cov.map; }

void gpu_coverage_note_builder(uint32_t key) {
    // Keys beyond the 256th are dropped.
    if (cov.builder_count < kBuilders) cov.builders[cov.builder_count++] = key;
}

void gpu_coverage_restart(void) {
    cov.clear_requested = 1;
    cov.built = 0;
    cov.builder_count = 0;
}

}  // extern "C"
