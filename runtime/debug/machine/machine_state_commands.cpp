// One-line machine state: the interrupt controller, the next events, the root counters,
// the vblank pacing, the idle-loop skipper, the kernel write watch and guest words read
// as the guest would.
#include <algorithm>

#include "core/accel/idle_skip.h"
#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "core/time/irq_delivery.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"
#include "devices/dma/dma.h"
#include "gpu/port/gpu_control.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// A scheduled device's cycles to its next event an enabled interrupt follows.
uint32_t device_next_event(sched_device dev, uint32_t mask) {
    const sched_device_ops* ops = sched_device_table(dev);
    return ops && ops->next_event ? ops->next_event(mask) : SCHED_NO_EVENT;
}

}  // namespace

void cmd_irq_state(int32_t id, const char*) {
    const cpu_state* cpu = debug_context();
    const uint32_t sr = cpu ? cpu->cop0[COP0_SR] : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pending\":\"0x%08X\","
                "\"cop0_sr\":\"0x%08X\",\"IEc\":%d,\"IM2\":%d,\"BEV\":%d,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\"}",
                id, irq_stat(), irq_mask(), irq_stat() & irq_mask(), sr, int(sr & 1), int((sr >> 10) & 1),
                int((sr >> 22) & 1), dma_read_dpcr(), dma_read_dicr());
}

void cmd_cycles_to_next_event(int32_t id, const char*) {
    const uint32_t mask = irq_mask();
    const uint32_t timers = timers_next_event(mask), cdrom = device_next_event(SCHED_DEV_CDROM, mask),
                   dma = device_next_event(SCHED_DEV_DMA, mask), sio = device_next_event(SCHED_DEV_SIO, mask);
    uint32_t next = std::min({timers, cdrom, dma, sio});
    if (mask & (1u << IRQ_VBLANK)) next = std::min(next, timers_cycles_to_vblank());
    debug_reply("{\"id\":%d,\"ok\":true,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"cycles_to_next_event\":%u,"
                "\"timers\":%u,\"cdrom\":%u,\"dma\":%u,\"sio\":%u}",
                id, irq_stat(), mask, next, timers, cdrom, dma, sio);
}

// Nothing samples the display offset in this build: its minimum, maximum and count read 0.
void cmd_vblank_rate(int32_t id, const char*) {
    uint64_t delivered = 0;
    irq_delivery_stats(nullptr, nullptr, &delivered, nullptr, nullptr, nullptr);
    debug_reply("{\"id\":%d,\"ok\":true,\"cycle_paced_raise\":%llu,\"delivered\":%llu,\"pollhack_raise\":%llu,"
                "\"doff_min\":%d,\"doff_max\":%d,\"doff_cnt\":%u,\"video_standard\":\"%s\",\"vblank_cycles\":%u,"
                "\"hblank_cycles\":%u,\"lines_per_frame\":%u,\"video_standard_changes\":%u}",
                id, ull(vblank_count()), ull(delivered), ull(gpu_control.poll_hacks_fired), 0, 0, 0u,
                timers_is_pal() ? "PAL" : "NTSC", vblank_cycles, hblank_cycles, video_lines_per_frame,
                timers_video_standard_changes());
}

void cmd_kernel_bless(int32_t id, const char*) {
    mem_write_watch_record w{};
    mem_write_watch_stats(&w);
    debug_reply("{\"id\":%d,\"ok\":true,\"entries\":%llu,\"clean\":%llu,\"mismatch\":%llu,\"native_hits\":%llu,"
                "\"verifies\":%llu,\"invalidations\":%llu,\"patch_ranges\":%llu,\"patch_skips\":%llu}",
                id, ull(w.entries), ull(w.intact), ull(w.changed), ull(w.hits), ull(w.comparisons), ull(w.resets),
                ull(w.patch_ranges), ull(w.skipped_ranges));
}

void cmd_timers_state(int32_t id, const char*) {
    timers_saved s{};
    timers_snapshot(&s);
    ReplyText t(1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"timers\":[", id);
    for (int ch = 0; ch < 3; ++ch)
        t.add("%s{\"ch\":%d,\"counter\":%u,\"mode\":\"0x%04X\",\"target\":%u,\"irq_line\":%d,\"frac\":%u}",
              ch ? "," : "", ch, unsigned(s.counter[ch]), s.mode[ch] & 0xFFFF, unsigned(s.target[ch]),
              int(s.toggle[ch] != 0), s.remainder[ch]);
    t.add("]}");
    t.send();
}

void cmd_idle_skip(int32_t id, const char* request) {
    const int32_t enable = debug_arg_int(request, "enable", -1);
    if (enable == 0 || enable == 1) sched_set_idle_skip(enable);
    idle_skip_stats s{};
    idle_skip_get_stats(&s);
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"skips\":%llu,\"cycles_skipped\":%llu,\"last_pc\":\"0x%08X\","
                "\"last_quantum\":%u}",
                id, idle_skip_enabled(), (unsigned long long)s.skips, (unsigned long long)s.skipped_cycles, s.last_pc,
                s.last_quantum);
}

void cmd_mem_words(int32_t id, const char* request) {
    uint32_t addr = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    const int32_t count = debug_arg_range(request, "count", 16, 1, 256);
    ReplyText t(size_t(count + 8) * 32);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"words\":[", id, addr);
    for (int32_t i = 0; i < count && t.room() >= 32; ++i)
        t.add("%s\"0x%08X\"", i ? "," : "", mem_read32(addr + 4u * uint32_t(i)));
    t.add("]}");
    t.send();
}
