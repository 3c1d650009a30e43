// The digests of one self-check record, their comparison and the register difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/cpu/cpu_timing.h"
#include "core/hash/checksum.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "devices/sio/sio_diag.h"
#include "devices/spu/spu.h"
#include "gpu/gpu.h"
#include "gpu/gpu_save_state.h"
#include "state/blob_internal.h"
#include "state/selfcheck/selfcheck.h"

namespace {

using namespace savestate_detail;

// Scratch buffers kept between calls, grown when needed.
struct Scratch {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    // When realloc fails the old block and capacity stay valid. A successful growth may move the
    // block, so pointers into data must not be kept across calls.
    bool fit(size_t n) {
        if (n <= capacity) return true;
        auto* grown = static_cast<uint8_t*>(std::realloc(data, n));
        if (!grown) return false;
        data = grown;
        capacity = n;
        return true;
    }
};
// Each section overwrites the one before, so a section must be hashed before the next one is
// fetched.
Scratch scratch;
// The environment is asked once, on the first aux digest; a later change of the variable has no
// effect.
bool regs_only_read = false, regs_only = false;

// The owner's section into the scratch buffer; its length, or 0 when it cannot be had.
uint32_t section_bytes(uint32_t id, const cpu_state* cpu) {
    const Section* s = section_of(id);
    if (!s) return 0;
    const uint32_t size = s->size();
    if (!size || !scratch.fit(size) || !s->fill(scratch.data, cpu, true)) return 0;
    return size;
}

// A section that cannot be had counts as 0, so two records that both lack it agree on that part.
uint32_t section_crc(uint32_t id, const cpu_state* cpu) {
    const uint32_t n = section_bytes(id, cpu);
    return n ? crc32(scratch.data, n) : 0;
}

uint32_t cpu_crc(const cpu_state* c) {
    // 102 words: 32 registers, then pc, hi and lo, then three cop0 registers, then the GTE from
    // word 38. The offsets 38 and 70 leave 32 words for each GTE array.
    uint32_t words[32 + 3 + 3 + 64];
    std::memcpy(words, c->r, sizeof c->r);
    words[32] = c->pc, words[33] = c->hi, words[34] = c->lo;
    words[35] = c->cop0[COP0_SR], words[36] = c->cop0[COP0_CAUSE], words[37] = c->cop0[COP0_EPC];
    std::memcpy(words + 38, c->gte_data, sizeof c->gte_data);
    std::memcpy(words + 70, c->gte_ctrl, sizeof c->gte_ctrl);
    return crc32(words, sizeof words);
}

// The three pieces run through one CRC, started with all ones and inverted at the end. Cycle count
// and frame position are part of it, so equal registers at a different time still give a different
// digest.
uint32_t clock_crc() {
    const uint64_t cycles = sched_now();
    const uint32_t words[3] = {irq_stat(), irq_mask(), timers_frame_position()};
    // Static keeps 4096 bytes off the stack, but makes the function unfit for two callers at once.
    static uint32_t tags[1024];
    icache_tags_read(tags);
    uint32_t reg = crc32_update(0xFFFFFFFFu, &cycles, sizeof cycles);
    reg = crc32_update(reg, words, sizeof words);
    return ~crc32_update(reg, tags, sizeof tags);
}

uint32_t dirty_crc() {
    const uint32_t n = mem_dirty_page_words();
    uint32_t reg = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t w = mem_dirty_page_bits(i);
        reg = crc32_update(reg, &w, 4);
    }
    return ~reg;
}

// The section is passed through gpu_state_hash_form in the scratch buffer before it is hashed, and
// VRAM continues the same CRC. Without a GPU section the result is 0 and VRAM is not looked at.
uint32_t av_crc(const cpu_state* cpu) {
    const uint32_t n = section_bytes(SEC_GPU, cpu);
    if (!n) return 0;
    gpu_state_hash_form(scratch.data);
    uint32_t reg = crc32_update(0xFFFFFFFFu, scratch.data, n);
    if (const uint16_t* vram = gpu_vram()) reg = crc32_update(reg, vram, kVramBytes);
    return ~reg;
}

uint32_t aux_crc(const cpu_state* cpu) {
    if (!regs_only_read) {
        regs_only_read = true;
        const char* v = std::getenv("PSX_RB_SPU_DIG_REGS_ONLY");
        // Exactly "1" leaves the SPU RAM out; other values keep it in.
        regs_only = v && std::strcmp(v, "1") == 0;
        if (regs_only)
            std::fprintf(stderr, "morvelant: rb SPU digest REGS-ONLY (PSX_RB_SPU_DIG_REGS_ONLY=1 \xE2\x80\x94 skip SPU "
                                 "RAM in spu/aux)\n");
    }
    const uint32_t regs = section_crc(SEC_SPU, cpu);
    uint32_t reg = crc32_update(0xFFFFFFFFu, &regs, 4);
    if (!regs_only && spu_ram()) reg = crc32_update(reg, spu_ram(), spu_ram_size());
    // The SPU part is finished by now, so the MDEC section may take over the scratch buffer. A
    // difference in either device shows as "aux".
    const uint32_t pair[2] = {~reg, section_crc(SEC_MDEC, cpu)};
    return crc32(pair, sizeof pair);
}

// Cuts one SIO section into five digests, so that a mismatch names the part. Without a section all
// five are 0.
void sio_crcs(const cpu_state* cpu, uint32_t out[5]) {
    std::memset(out, 0, 5 * sizeof(uint32_t));
    const uint32_t n = section_bytes(SEC_SIO, cpu);
    if (!n) return;
    uint32_t bounds[5];
    sio_state_layout(bounds);
    // Parts: after the 10-byte header, three blocks, then the rest.
    uint32_t from = bounds[0];
    for (int i = 0; i < 5; ++i) {
        const uint32_t to = i < 3 ? bounds[i + 1] : i == 3 ? bounds[4] : n;
        // Both ends are held to the section's length, so a boundary past the end gives an empty
        // part and not a read beyond the data.
        const uint32_t a = from < n ? from : n, b = to < n ? to : n;
        out[i] = crc32(scratch.data + a, b > a ? b - a : 0);
        from = to;
    }
}

// Must keep the order of the values in compared(), as a name is found by the index of the
// differing value.
const char* const kNames[] = {"cpu", "clk", "tim", "ram", "dirty", "av", "aux",
                              "cd",  "spad", "dma", "sioR", "sioP", "sioM", "sioT"};

// Left out are extra, sio[4] and core. The core digest is made from five values that are compared
// one by one here.
void compared(const selfcheck_record* r, uint32_t out[14]) {
    const uint32_t v[14] = {r->cpu, r->clk, r->tim, r->ram, r->dirty, r->av, r->aux,
                            r->cd,  r->spad, r->dma, r->sio[0], r->sio[1], r->sio[2], r->sio[3]};
    std::memcpy(out, v, sizeof v);
}

}  // namespace

extern "C" {

void selfcheck_digest(const cpu_state* cpu, selfcheck_record* out) {
    out->cpu = cpu_crc(cpu);
    out->clk = clock_crc();
    out->tim = section_crc(SEC_TIMERS, cpu);
    out->ram = mem_ram() ? crc32(mem_ram(), mem_ram_size()) : 0;
    out->dirty = dirty_crc();
    out->extra = 0;  // no title netplay state probe in this build
    // Must follow the five digests above, which it condenses into one word for the reports.
    const uint32_t core[5] = {out->cpu, out->clk, out->tim, out->ram, out->dirty};
    out->core = crc32(core, sizeof core);
    out->av = av_crc(cpu);
    out->aux = aux_crc(cpu);
    out->cd = section_crc(SEC_CDROM, cpu);
    out->spad = mem_scratchpad() ? crc32(mem_scratchpad(), 0x400) : 0;
    out->dma = section_crc(SEC_DMA, cpu);
    sio_crcs(cpu, out->sio);
}

// The return value counts every differing part, even those whose names no longer fit. Equal
// records give an empty string.
int selfcheck_compare(const selfcheck_record* a, const selfcheck_record* b, char* parts, size_t size) {
    uint32_t x[14], y[14];
    compared(a, x);
    compared(b, y);
    int n = 0;
    size_t used = 0;
    if (parts && size) parts[0] = 0;
    for (int i = 0; i < 14; ++i) {
        if (x[i] == y[i]) continue;
        if (parts && size > used) {
            const int w = std::snprintf(parts + used, size - used, "%s%s", n ? "," : "", kNames[i]);
            used += w > 0 ? size_t(w) : 0;
            // snprintf returns the length it wanted, which can exceed the room left. Holding used
            // at size - 1 keeps later writes inside the buffer, where only the terminator still
            // fits.
            if (used >= size) used = size - 1;
        }
        ++n;
    }
    return n;
}

int selfcheck_gpr_diff(const uint32_t saved[32], const cpu_state* cpu, const char* label) {
    char list[512];
    size_t used = 0;
    int n = 0;
    list[0] = 0;
    // An entry takes at most 22 characters, such as " r31=" and two words of eight digits with a
    // slash, so twelve need 264 of the 512 bytes and used needs no limit.
    for (int i = 0; i < 32 && n < 12; ++i) {
        if (saved[i] == cpu->r[i]) continue;
        const int w = std::snprintf(list + used, sizeof list - used, "%sr%d=%08x/%08x", n ? " " : "", i, saved[i],
                                    cpu->r[i]);
        if (w > 0) used += size_t(w);
        ++n;
    }
    // The dots mean that the limit was reached: twelve or more registers may differ.
    std::fprintf(stderr, "morvelant: selfcheck %s gpr_diff n=%d %s%s\n", label, n, n ? list : "(none)",
                 n == 12 ? " ..." : "");
    return n;
}

}  // extern "C"
