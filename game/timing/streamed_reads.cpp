// The game's streamed reads, served at once: its patched read routine asks the hook at its
// entry, which reads the sectors from the disc, writes them into guest RAM, fills in the
// game's read bookkeeping and reports 1 in t9; with 0 there the routine reads by itself.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/diagnostics/run_diagnostics.h"
#include "game/timing/intro.h"
#include "game/timing/timing_runtime.h"

namespace vantorque::streamed_reads {
namespace {

using timing::runtime;

constexpr uint32_t kReadRoutine = 0x80011944u, kSectorBytes = 2048;
bool instant = true;

uint8_t bcd(uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// Whole sectors land in RAM, so the bound holds for all of them; 64 bits, so a destination
// near the top cannot wrap past it.
bool within_bound(const screens::Memory& m, const Request& r) {
    return uint64_t(r.destination) + uint64_t(r.count) * kSectorBytes < uint64_t(m.read32(0x800713A8u));
}

bool servable(const screens::Memory& m, const Request& r) {
    if (!instant) return false;
    if (runtime().voice_active(21) && int32_t(m.read32(0x80071700u)) < 540) return false;
    if (!r.completion || !r.count || !within_bound(m, r)) return false;
    return m.read8(0x8007116Cu) == 0;
}

}  // namespace

void read_switch(const char* value) { instant = !(value && value[0] == '0'); }
bool instant_streaming() { return instant; }

void install(const screens::Registry& registry) {
    if (registry.pc_hook("vantorque.streamed_reads", kReadRoutine, read_hook)) return;
    std::fprintf(stderr, "vantorque: failed to register the streamed reads hook, the patched read at %08X needs it\n",
                 kReadRoutine);
    std::abort();
}

// The count is taken in 64 bits too: a byte count near 4 GiB asks for 2^21 sectors, not 0.
Request request_of(cpu_state* ctx) {
    const uint32_t* r = ctx->r;
    return {r[4] + (r[7] >> 11), uint32_t((uint64_t(r[6]) + kSectorBytes - 1) / kSectorBytes), r[5], r[6],
            ctx->read32(r[29] + 16)};
}

bool serve(const screens::Memory& m, const Request& r) {
    thread_local std::vector<uint8_t> sectors;  // grows to the largest read, never shrinks
    const size_t bytes = size_t(r.count) * kSectorBytes;
    if (sectors.size() < bytes) sectors.resize(bytes);
    if (!runtime().read_user_run(r.sector, r.count, sectors.data())) return false;
    if (!runtime().write_guest_block(r.destination, sectors.data(), uint32_t(bytes), int32_t(r.sector))) return false;
    const uint32_t p = r.sector + 150;
    m.write8(0x800715FCu, bcd(p / 4500));
    m.write8(0x800715FDu, bcd(p / 75 % 60));
    m.write8(0x800715FEu, bcd(p % 75));
    m.write32(0x80071710u, r.count);
    m.write32(0x800713ECu, r.destination);
    m.write32(0x800716CCu, r.completion);
    m.write8(0x8007116Cu, 0);
    m.write8(r.completion, 1);
    return true;
}

void read_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    const Request r = request_of(ctx);
    if (servable(m, r) && serve(m, r)) {
        ctx->r[screens::kT9] = 1;
        diagnostics::log("streamed read served: sector %u, %u sectors into %08X for %08X", r.sector, r.count,
                         r.destination, ctx->r[screens::kRa]);
        return;
    }
    ctx->r[screens::kT9] = 0;
    if (r.completion) m.write8(r.completion, 0);
}

}  // namespace vantorque::streamed_reads
