// The core's context rings: interrupt deliveries with their entry and exit state and the
// exit totals by source, the dispatch and stack-switch rings, the stores to the watched
// word 0x79D44 and the DMA controller's holds of the CPU. They are only read here.
#include <algorithm>

#include "core/bus/mem_guards.h"
#include "core/dispatch/site_tables.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/dma/dma.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The newest `count` records of a ring, oldest first, listed in a text of
// count x per + extra bytes whose header is written.
struct Listing {
    ReplyText t;
    uint64_t first, total;
    Listing(int32_t id, int32_t count, size_t per, size_t extra, uint64_t ring_total, uint64_t capacity)
        : t(size_t(count) * per + extra), total(ring_total) {
        // Taking the smallest of the three keeps first from falling below 0 or reaching
        // overwritten records. In a ring of 128 or more, a count of 128 gives 872 at a total of
        // 1000 and 0 at a total of 50.
        first = total - std::min<uint64_t>({uint64_t(count), total, capacity});
        if (t.ok()) t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, ull(total));
    }
};

}  // namespace

// The frame bounds filter within the newest count records and do not search further back, so fewer
// than count entries may come out.
void cmd_irqctx_ring(int32_t id, const char* request) {
    const FrameBounds frames = frame_bounds(request);
    const int32_t count = debug_arg_range(request, "count", 128, 1, int32_t(IRQ_RING_SIZE));
    // Adding stops once the text reaches this mark, 512 bytes before the end of the buffer. The
    // list runs oldest first, so a stop here leaves out the newest records.
    const size_t stop = size_t(count) * 480;
    Listing w(id, count, 480, 512, irq_ring_total(), IRQ_RING_SIZE);
    ReplyText& t = w.t;
    if (!t.ok()) return debug_reply_error(id, "oom");
    int emitted = 0;
    for (uint64_t seq = w.first; seq < w.total && t.length() < stop; ++seq) {
        const irq_ring_record* r = irq_ring_entry(seq);
        if (!r || !frames.holds(r->frame)) continue;
        // The reply's names are not the record's: d44 is diag_word, take_pc is slice_target,
        // exit_reason is exit_kind and pump_site is forced_kind. The arguments must keep the order
        // of the format.
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"vblank\":%u,\"d44\":\"0x%08X\",\"cdrom_active\":%u,"
              "\"dma_depth\":%d,\"sr\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"take_pc\":\"0x%08X\","
              "\"real_epc\":\"0x%08X\",\"exit_pc\":\"0x%08X\",\"exit_reason\":%u,\"same_thread\":%u,\"restored\":%u,"
              "\"v0_exit\":\"0x%08X\",\"v0_saved\":\"0x%08X\",\"v1_exit\":\"0x%08X\",\"v1_saved\":\"0x%08X\","
              "\"ra_exit\":\"0x%08X\",\"ra_saved\":\"0x%08X\",\"redirects\":%u,\"entry_sp\":\"0x%08X\","
              "\"pump_site\":%u,\"exit_cycle\":%llu}",
              sep(emitted), ull(r->seq), ull(r->cycle_entry), r->frame, r->vblank_pending, r->diag_word,
              r->cdrom_dma_active, int32_t(r->dma_nesting), r->sr, r->istat, r->imask, r->slice_target, r->epc,
              r->exit_pc, r->exit_kind, r->returned, r->restored, r->r2_exit, r->r2_saved, r->r3_exit, r->r3_saved,
              r->r31_exit, r->r31_saved, r->unwinds, r->sp, r->forced_kind, ull(r->cycle_exit));
        // Counting entries rather than sequence steps keeps the commas right when records are
        // skipped; a separator based on seq could open the list with a comma.
        ++emitted;
    }
    t.add("],\"emitted\":%d}", emitted);
    t.send();
}

void cmd_irq_exc_stats(int32_t id, const char*) {
    // Indexed like count and line_cycles, so the order has to match the source numbers. If
    // IRQ_EXIT_SOURCES grew past these 12 names, the new places would hold null pointers, which %s
    // cannot print.
    static const char* const kSources[IRQ_EXIT_SOURCES] = {"vblank", "gpu",  "cdrom", "dma",  "tmr0",     "tmr1",
                                                           "tmr2",   "sio0", "sio1",  "spu",  "lightpen", "sw"};
    irq_exit_totals x{};
    irq_exit_stats(&x);
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"cycle\":%llu,\"frame\":%llu,\"deliveries\":%llu,\"exits\":%llu,"
          "\"exc_cycles\":%llu,\"src\":{",
          id, ull(sched_now()), ull(guest_frame()), ull(x.deliveries), ull(x.exits), ull(x.cycles));
    for (int i = 0; i < IRQ_EXIT_SOURCES; ++i)
        t.add("%s\"%s\":{\"n\":%llu,\"cyc\":%llu}", sep(i), kSources[i], ull(x.count[i]), ull(x.line_cycles[i]));
    t.add("}}");
    t.send();
}

void cmd_dma_hold_stats(int32_t id, const char*) {
    dma_run_totals h{};
    dma_trace_counters(&h, nullptr);
    // A hold's words are the list words it walked; its steps the stepping rounds.
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"count\":%llu,\"held_cycles\":%llu,\"host_us\":%llu,"
                "\"words\":%llu,\"steps\":%llu,\"exc_count\":%llu,\"exc_held_cycles\":%llu,\"exc_host_us\":%llu}",
                id, ull(guest_frame()), ull(h.runs), ull(h.cycles), ull(h.host_us), ull(h.steps), ull(h.loops),
                ull(h.irq_runs), ull(h.irq_cycles), ull(h.irq_host_us));
}

void cmd_dma_hold_ring(int32_t id, const char* request) {
    const FrameBounds frames = frame_bounds(request);
    const int32_t count = debug_arg_range(request, "count", 256, 1, int32_t(DMA_RUN_RING));
    // count is at least 1, so the subtraction cannot wrap. For a count of 1 the mark is 256 in a
    // 516-byte text, which leaves 260 for an entry and the closing text.
    const size_t stop = size_t(count) * 260 - 4;
    dma_run_totals h{};
    const dma_run_record* ring = nullptr;
    dma_trace_counters(&h, &ring);
    Listing w(id, count, 260, 256, h.runs, DMA_RUN_RING);
    ReplyText& t = w.t;
    if (!t.ok()) return debug_reply_error(id, "oom");
    int emitted = 0;
    for (uint64_t seq = w.first; seq < w.total && t.length() < stop; ++seq) {
        // The ring is a bare array indexed by run number modulo its size. Listing starts no
        // further back than DMA_RUN_RING runs, so no slot is visited twice.
        const dma_run_record& r = ring[seq % DMA_RUN_RING];
        if (!frames.holds(r.frame)) continue;
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"held_cycles\":%u,\"words\":%u,\"steps\":%u,"
              "\"host_us\":%u,\"kick_pc\":\"0x%08X\",\"madr\":\"0x%08X\",\"in_exc\":%u,\"still_active\":%u}",
              sep(emitted), ull(r.run), ull(r.start_cycle), r.frame, r.cycles, r.steps, r.loops, r.host_us,
              r.store_pc, r.madr2, unsigned(r.in_handler), unsigned(r.still_active));
        ++emitted;
    }
    t.add("],\"emitted\":%d}", emitted);
    t.send();
}

void cmd_disp_ring(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 64, 1, int32_t(DISPATCH_RING_SIZE));
    // An entry takes at most 116 characters against the 130 allowed, so all count records fit
    // before the mark: 64 of them need at most 7424 plus the header, under 8376.
    const size_t stop = size_t(count) * 130 + 56;
    Listing w(id, count, 130, 256, dispatch_ring_total(), DISPATCH_RING_SIZE);
    ReplyText& t = w.t;
    if (!t.ok()) return debug_reply_error(id, "oom");
    for (uint64_t seq = w.first; seq < w.total && t.length() < stop; ++seq) {
        const dispatch_ring_record* r = dispatch_ring_entry(seq);
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"}",
              sep(int(seq - w.first)), ull(seq), ull(r->cycle), r->pc, r->ra, r->sp);
    }
    t.add("]}");
    t.send();
}

// No record is skipped here, unlike in cmd_irqctx_ring, so seq - first can serve as the comma
// index.
void cmd_sp_ring(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 64, 1, int32_t(STACK_RING_SIZE));
    const size_t stop = size_t(count) * 200;
    Listing w(id, count, 200, 256, stack_ring_total(), STACK_RING_SIZE);
    ReplyText& t = w.t;
    if (!t.ok()) return debug_reply_error(id, "oom");
    for (uint64_t seq = w.first; seq < w.total && t.length() < stop; ++seq) {
        const stack_ring_record* r = stack_ring_entry(seq);
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"prev_sp\":\"0x%08X\",\"new_sp\":\"0x%08X\","
              "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"tcb\":\"0x%08X\"}",
              sep(int(seq - w.first)), ull(r->seq), ull(r->cycle), r->frame, r->prev_sp, r->new_sp, r->pc, r->ra,
              r->thread_word);
    }
    t.add("]}");
    t.send();
}

void cmd_d44_ring(int32_t id, const char*) {
    ReplyText t(8192);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const uint64_t total = mem_diag_count();
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, ull(total));
    const uint32_t held = uint32_t(std::min<uint64_t>(total, MEM_DIAG_RING_SIZE));
    // Stopping at 7936 leaves 256 of the 8192 bytes, enough for one more entry of at most 202
    // characters and the closing text.
    for (uint32_t k = 0; k < held && t.length() < 7936; ++k) {
        // Holds nothing until mem_diag_entry_get fills it, so it is read only after a true return.
        // The index passed runs from held - 1 down to 0.
        mem_diag_entry e;
        if (!mem_diag_entry_get(held - 1 - k, &e)) continue;
        // seq is printed one below the stored sequence, so a stored 1 is listed as 0.
        t.add("%s{\"seq\":%llu,\"frame\":%u,\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"store_pc\":\"0x%08X\","
              "\"dma_depth\":%d,\"dma_ch\":%d,\"dma_madr\":\"0x%08X\",\"dma_bcr\":\"0x%08X\"}",
              sep(int(k)), ull(e.sequence - 1), e.frame, e.previous, e.value, e.store_pc, e.dma_nesting,
              e.dma_channel, e.dma_word0, e.dma_word1);
    }
    t.add("]}");
    t.send();
}
