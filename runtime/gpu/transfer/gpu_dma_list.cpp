// The linked-list walker of DMA channel 2 and its batch path.
#include <stdlib.h>

#include "core/bus/mem.h"
#include "core/bus/mem_mod.h"
#include "devices/dma/dma.h"
#include "gpu/gpu.h"
#include "gpu/gpu_time.h"
#include "gpu/transfer/gpu_dma.h"
#include "gpu/transfer/gpu_dma_internal.h"

// Walks a GPU linked list in guest time: gpu_dma_start_list arms a record, and gpu_dma_advance
// spends the cycles it is given on steps that read a header, ask whether the node's payload is
// wanted, then hand over its words. Each step leaves in cycles_owed what must pass before the next
// one, and the end marker or the node limit leads to ops->done. gpu_dma_cycles_left tells how long
// the walk can be left alone. One record at a time can be the candidate held here, which unlocks
// batches and longer predictions; once dropped, it goes on word by word.
GpuDmaModule gpu_dma;

namespace {

enum : uint8_t { IDLE = 0, AT_HEADER = 1, GATE_DUE = 2, DELIVERING = 3 };
constexpr uint32_t kMaxBatch = 254;

int32_t read_switch(const char* name) {
    const char* v = getenv(name);
    // Only a value that begins with '0' turns the switch off; an unset or empty variable leaves it
    // on.
    return !(v && v[0] == '0');
}

uint32_t translate(const GpuListOps* ops, void* ctx, uint32_t addr) {
    return ops->translate ? ops->translate(ctx, addr) : addr;
}

int serviced_channel() {
    int32_t channel = -1;
    dma_current_transfer(nullptr, nullptr, nullptr, &channel);
    return channel;
}

bool other_channels_busy() {
    dma_debug_state s;
    dma_debug_snapshot(&s);
    return s.ch[DMA_CH_MDEC_IN].busy || s.ch[DMA_CH_MDEC_OUT].busy || s.ch[DMA_CH_CDROM].busy;
}

void finish(GpuDmaTransfer* t, const GpuListOps* ops, void* ctx, bool stopped) {
    if (stopped) t->aborted = 1;
    gpu_dma_drop_candidate(t);
    // The record is idle before done runs, so a callback that starts a new list on the same record
    // is not undone here.
    t->active = 0;
    t->state = IDLE;
    t->cycles_owed = 0;
    if (ops->done) ops->done(ctx, stopped ? 1 : 0);
}

// Moves to the next node, or ends the list at the end marker.
void next_node(GpuDmaTransfer* t, const GpuListOps* ops, void* ctx) {
    if (t->next_node == GPU_DMA_LIST_END) {
        finish(t, ops, ctx, false);
        return;
    }
    t->current_node = translate(ops, ctx, t->next_node);
    t->state = AT_HEADER;
    t->cycles_owed = 1;
}

void read_header(GpuDmaTransfer* t, const GpuListOps* ops, void* ctx) {
    // Checked before the read, so a list that loops back on itself ends after node_limit headers,
    // with aborted set and done told 1.
    if (t->nodes_visited >= t->node_limit) {
        finish(t, ops, ctx, true);
        return;
    }
    // gpu_dma_start_list stores the start untranslated, so it is translated here. Later nodes were
    // already translated by next_node and pass through again, which needs a translation that
    // leaves its own results unchanged.
    t->current_node = translate(ops, ctx, t->current_node);
    const uint32_t header = ops->read(ctx, t->current_node);
    if (ops->header) ops->header(ctx, t->current_node, header);
    ++t->nodes_visited;
    ++t->steps;
    t->node_words = header >> 24;
    t->words_sent = 0;
    t->next_node = header & 0xFFFFFFu;
    if (t->node_words) {
        t->state = GATE_DUE;
        t->send_payload = 1;
        t->cycles_owed = 0;  // the gate follows at once
        return;
    }
    ++t->node_counter;
    t->send_payload = ops->packet ? ops->packet(ctx, t->current_node, 0) != 0 : 1;
    next_node(t, ops, ctx);
}

// The node's remaining words as one GP0 parameter run; 0 when the port takes none.
uint32_t deliver_batch(GpuDmaTransfer* t, uint32_t address, uint32_t& left) {
    // The word due now is already paid for, so only the words beyond it are charged to left. With
    // 10 words in the node, 2 sent and left at 5, rest is 7, n is 5 and 6 words are offered; if
    // the port takes 4, left falls by 3 to 2.
    const uint32_t rest = t->node_words - t->words_sent - 1;
    const uint32_t n = rest < left ? rest : left;
    if (n < 1 || n > kMaxBatch) return 0;
    const uint32_t* words = gpu_dma_host_words(address, n + 1);
    if (!words) return 0;
    const uint32_t k = gpu_gp0_write_packet(address, words, n + 1);
    if (k) left -= k - 1;
    return k;
}

void deliver(GpuDmaTransfer* t, const GpuListOps* ops, void* ctx, uint32_t& left) {
    uint32_t consumed = 1;
    // A refused payload still costs one cycle per word, but its words are not read.
    if (t->send_payload) {
        const uint32_t address = translate(ops, ctx, t->current_node + 4 * (t->words_sent + 1));
        uint32_t taken = 0;
        if (left > 0 && t->words_sent + 1 < t->node_words && dma_nesting > 1 &&
            gpu_dma_is_batch_candidate(t))
            taken = deliver_batch(t, address, left);
        if (taken) {
            consumed = taken;
        } else {
            const uint32_t word = ops->read(ctx, address);
            if (ops->word) ops->word(ctx, address, word);
        }
    }
    t->words_sent += consumed;
    t->steps += consumed;
    if (t->words_sent >= t->node_words)
        next_node(t, ops, ctx);
    else
        t->cycles_owed = 1;
}

void step(GpuDmaTransfer* t, const GpuListOps* ops, void* ctx, uint32_t& left) {
    switch (t->state) {
    case AT_HEADER: read_header(t, ops, ctx); break;
    case GATE_DUE:
        t->send_payload = ops->packet ? ops->packet(ctx, t->current_node, t->node_words) != 0 : 1;
        t->state = DELIVERING;
        t->cycles_owed = 1;
        break;
    case DELIVERING: deliver(t, ops, ctx, left); break;
    default: finish(t, ops, ctx, true); break;
    }
}

// Nodes ahead without words, from the current one on, up to `most` (at least 1).
uint32_t empty_run(const GpuDmaTransfer* t, uint32_t most) {
    // The node that ends the run is counted too: three empty nodes followed by one with words give
    // 4, since each empty node adds one to the initial 1. A loop of empty nodes stops at most.
    uint32_t r = 1, address = t->current_node;
    while (r < most) {
        const uint32_t* header = gpu_dma_host_words(address, 1);
        if (!header || (*header >> 24) != 0 || (*header & 0xFFFFFFu) == GPU_DMA_LIST_END) break;
        ++r;
        address = mem_dma_word_offset(*header & 0xFFFFFFu);
    }
    return r;
}

uint32_t estimate_words(const GpuDmaTransfer* t, uint32_t d) {
    // Inside a node the guess is what gpu_gp0_words_wanted reports for the next word, limited to
    // the words the node has left. It is 1 when those fit in one cycle (remaining <= d) or the
    // word has no host address.
    if (t->state == DELIVERING) {
        const uint32_t remaining = t->node_words - t->words_sent;
        const uint32_t* word = gpu_dma_host_words(t->current_node + 4 * (t->words_sent + 1), 1);
        if (remaining > d && word) {
            const uint32_t wanted = gpu_gp0_words_wanted(*word);
            return wanted < remaining ? wanted : remaining;
        }
        return 1;
    }
    if (t->state == AT_HEADER) {
        const uint32_t to_limit = t->node_limit - t->nodes_visited;
        const uint32_t m = to_limit < 128 ? to_limit : 128;
        if (m > d && m > 1) return empty_run(t, m);
    }
    return 1;
}

}  // namespace

extern "C" {

void gpu_dma_reread_switches(void) { gpu_dma.batch_switch = gpu_dma.native_switch = -1; }

int gpu_dma_batch_allowed(void) { return !gpu_time()->batching_held(); }

void gpu_dma_drop_candidate(const GpuDmaTransfer* t) {
    if (!t || gpu_dma.candidate != t) return;
    gpu_dma.candidate = nullptr;
    gpu_dma.predicted_cycle = 0;
    gpu_dma.run_size = 0;
}

// Asking can change the state: the first check that fails drops the candidate, and only a new
// gpu_dma_start_list can name it again.
int gpu_dma_is_batch_candidate(const GpuDmaTransfer* t) {
    if (gpu_dma.candidate != t) return 0;
    const int channel = serviced_channel();
    if (dma_nesting > 0 && (channel == DMA_CH_GPU || channel < 0) && gpu_dma_batch_allowed())
        return 1;
    gpu_dma_drop_candidate(t);
    return 0;
}

const uint32_t* gpu_dma_host_words(uint32_t address, uint32_t n) {
    const uint64_t bytes = 4ull * n;
    // The sum is 64-bit, so an address near the top of the 32-bit range cannot wrap round and pass
    // as RAM.
    if (!(address & 3) && address + bytes <= mem_ram_size())
        return (const uint32_t*)(mem_ram() + address);
    // An address below the window wraps to a huge offset, which the range test then rejects.
    const uint32_t offset = (address & 0x1FFFFFFFu) - MEM_MOD_A_PHYS;
    const uint32_t length = mem_mod_memory_size(MEM_MOD_AREA_A);
    if (!(address & 3) && offset <= 0x7FFFFFu && length <= MEM_MOD_A_SIZE &&
        offset + bytes <= length)
        return (const uint32_t*)(mem_mod_memory(MEM_MOD_AREA_A) + offset);
    return nullptr;
}

void gpu_dma_start_list(GpuDmaTransfer* t, uint32_t start, uint32_t node_limit) {
    if (!t) return;
    gpu_dma_drop_candidate(t);
    *t = GpuDmaTransfer{};
    t->active = 1;
    t->state = AT_HEADER;
    t->list_start = t->current_node = start;
    t->cycles_owed = 1;
    t->node_limit = node_limit;
    t->node_counter = 0xFFFFFFFFu;
    if (gpu_dma.batch_switch < 0) gpu_dma.batch_switch = read_switch("PSX_GPU_DMA_BATCH");
    if (gpu_dma.native_switch < 0) gpu_dma.native_switch = read_switch("PSX_GPU_DMA_NATIVE_LIST");
    if (gpu_dma.batch_switch && dma_nesting == 1 && serviced_channel() == DMA_CH_GPU &&
        !gpu_time()->in_catch_up() && gpu_dma_batch_allowed() && !other_channels_busy())
        gpu_dma.candidate = t;
}

void gpu_dma_advance(GpuDmaTransfer* t, uint32_t cycles, const GpuListOps* ops, void* ctx) {
    if (!t || !t->active || cycles == 0 || !ops || !ops->read) return;
    uint32_t c = cycles;
    // A header with payload leaves cycles_owed at 0, so the loop goes on even with left at 0 and
    // the gate runs in the header's cycle. A node of 3 words therefore takes 4 cycles: one for the
    // header and gate, one for each word.
    for (;;) {
        if (c < t->cycles_owed) {
            t->cycles_owed -= c;
            return;
        }
        uint32_t left = c - t->cycles_owed;
        t->cycles_owed = 0;
        step(t, ops, ctx, left);
        if (!t->active || (left == 0 && t->cycles_owed != 0)) return;
        c = left;
    }
}

uint32_t gpu_dma_cycles_left(const GpuDmaTransfer* t) {
    if (!t || !t->active) return 0xFFFFFFFFu;
    if (t->cycles_owed != 1 || gpu_dma.candidate != t) return t->cycles_owed ? t->cycles_owed : 1;
    const uint32_t d = gpu_time()->cycle_divisor() ? gpu_time()->cycle_divisor() : 1;
    if (t->steps < gpu_dma.run_size) {
        while (gpu_dma.position_cursor < gpu_dma.position_count &&
               gpu_dma.positions[gpu_dma.position_cursor] <= t->steps)
            ++gpu_dma.position_cursor;
        const uint32_t next = gpu_dma.position_cursor < gpu_dma.position_count
                                  ? gpu_dma.positions[gpu_dma.position_cursor]
                                  : gpu_dma.run_size;
        // Rounds up to whole cycles: with the next stop at 10, 3 steps done and d = 2, the 7 steps
        // left give 6 / 2 + 1 = 4.
        return (next - t->steps - 1) / d + 1;
    }
    const uint64_t now = gpu_time()->now();
    // A prediction still ahead is counted down instead of being made again, so repeated calls keep
    // naming the same cycle. The upper bound stays one below 0xFFFFFFFF, which is the answer for
    // an inactive list.
    if (gpu_dma.predicted_cycle > now) {
        const uint64_t ahead = gpu_dma.predicted_cycle - now;
        return ahead < 0xFFFFFFFFu ? (uint32_t)ahead : 0xFFFFFFFEu;
    }
    uint32_t r = estimate_words(t, d);
    if (d > 1) r = (r - 1) / d + 1;
    if (r > 1) {
        // A longer guess must not carry the scheduler past vblank; the cap is at least 1, so the
        // answer is never 0.
        const uint32_t to_vblank = gpu_time()->cycles_to_vblank();
        const uint32_t cap = to_vblank ? to_vblank : 1;
        if (r > cap) r = cap;
    }
    gpu_dma.predicted_cycle = now + r;
    return r;
}

void gpu_dma_reset(GpuDmaTransfer* t) {
    if (!t) return;
    gpu_dma_drop_candidate(t);
    *t = GpuDmaTransfer{};
}

}  // extern "C"
