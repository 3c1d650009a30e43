// The register-call watch and the two register watches whose snapshots nothing fills.
#include <cstring>

#include "core/interp/callret_watch.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// The watched range, an excluded value and a flag for a captured snapshot. The range counts as
// armed while lo is below hi.
struct S3Watch {
    uint32_t lo, hi, excl;
    int32_t valid;
} s3_watch;

uint32_t ra_watch;

// There is no separate armed flag: a non-empty window is what counts as armed. Storing 0 and 0 is
// therefore how the watch is switched off.
const char* armed_text() { return callret_watch_lo() < callret_watch_hi() ? "true" : "false"; }

// Accepts the text "true" as well as any non-zero number.
bool disarm_asked(const char* request) {
    char text[16];
    if (debug_arg_str(request, "disarm", text, sizeof text) && std::strcmp(text, "true") == 0) return true;
    return debug_arg_int(request, "disarm", 0) != 0;
}

void callret_listing(int32_t id) {
    const uint64_t total = callret_total();
    // The ring holds at most CALLRET_RING_SIZE entries, so the listing covers the newest n of all
    // recorded.
    const uint64_t n = total < CALLRET_RING_SIZE ? total : CALLRET_RING_SIZE;
    // 512 bytes an entry, with one extra share for the header, so an empty ring still gets a
    // buffer.
    ReplyText t(size_t(n + 1) * 512);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"total\":%llu,\"entries\":[", id,
          armed_text(), callret_watch_lo(), callret_watch_hi(), (unsigned long long)total);
    // Runs from the oldest held entry to the newest: with 10 recorded and all still held, from 0
    // to 9. If the buffer ran short, the newest entries would be the ones left out.
    for (uint64_t seq = total - n; seq < total && t.room() >= 600; ++seq) {
        const callret_record* r = callret_entry(seq);
        t.add("%s{\"cyc\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"tgt\":\"0x%08X\",\"path\":%u,\"sp_b\":\"0x%08X\","
              "\"ra_b\":\"0x%08X\",\"s0_b\":\"0x%08X\",\"s3_b\":\"0x%08X\",\"pc_a\":\"0x%08X\",\"ra_a\":\"0x%08X\","
              "\"sp_a\":\"0x%08X\",\"s0_a\":\"0x%08X\",\"s3_a\":\"0x%08X\",\"v0_a\":\"0x%08X\",\"bail\":%u,\"rfe\":%u,"
              "\"esc\":%u,\"in_exc\":%u,\"dstatic\":%u,\"dblocks\":%u,\"dexc\":%u,\"last_func\":\"0x%08X\"}",
              sep(int(seq - (total - n))), (unsigned long long)r->cyc, r->f, r->pc, r->tgt, r->path, r->sp_b, r->ra_b,
              r->s0_b, r->s3_b, r->pc_a, r->ra_a, r->sp_a, r->s0_a, r->s3_a, r->v0_a, r->bail, r->rfe, r->esc,
              r->in_exc, r->dstatic, r->dblocks, r->dexc, r->last_func);
    }
    t.add("]}");
    t.send();
}

}  // namespace

// The order of the branches sets the meaning of a request. Disarm wins over any window, a full
// pair sets one, lo alone is either an error or the old way to disarm, and everything else,
// including hi alone, gives the listing.
void cmd_callret_watch(int32_t id, const char* request) {
    uint32_t lo = 0, hi = 0;
    bool has_lo = false, has_hi = false;
    // The has flags tell a missing argument from one sent as 0, which the branches below depend
    // on. A malformed number ends the command before the window is touched.
    if (!arg_hex(id, request, "lo", &lo, &has_lo) || !arg_hex(id, request, "hi", &hi, &has_hi)) return;
    if (disarm_asked(request)) {
        callret_watch_set(0, 0);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"}\n",
                                 id);
    }
    // An empty or reversed pair is stored too. With lo=0x2000 and hi=0x1000, armed_text reads the
    // window back as "false" and the note says why.
    if (has_lo && has_hi) {
        callret_watch_set(lo, hi);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"armed\":%s%s}\n", id, lo,
                                 hi, armed_text(),
                                 lo < hi ? "" : ",\"note\":\"empty window (hi <= lo) - NOT recording\"");
    }
    // Must stay ahead of the next branch, which takes any remaining lo as 0 and disarms. Here the
    // window is kept, and the reply shows the one still in force.
    if (has_lo && lo != 0)
        return (void)debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"lo without hi\",\"armed\":%s,\"lo\":\"0x%08X\","
                                 "\"hi\":\"0x%08X\",\"note\":\"pass BOTH lo and hi (hi > lo) to arm, or disarm=true to "
                                 "stop; window left unchanged\"}\n",
                                 id, armed_text(), callret_watch_lo(), callret_watch_hi());
    if (has_lo) {
        callret_watch_set(0, 0);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\","
                                 "\"note\":\"disarmed (legacy lo=0 spelling; prefer disarm=true)\"}\n",
                                 id);
    }
    callret_listing(id);
}

void cmd_s3_smear_watch(int32_t id, const char* request) {
    uint32_t lo = 0;
    uint32_t hi = 0, excl = 0;
    bool armed = false;
    // All three values are parsed into locals first, so one malformed number can't leave a
    // half-changed watch.
    if (!arg_hex(id, request, "lo", &lo, &armed) || !arg_hex(id, request, "hi", &hi) || !arg_hex(id, request, "excl", &excl))
        return;
    // The local flag says only that "lo" was sent. Without it the command reports the stored
    // watch, whatever else was passed. Storing a new range also resets valid.
    if (armed) s3_watch = S3Watch{lo, hi, excl, 0};
    // "armed" is worked out from the stored range, not the local flag, so sending lo without hi
    // leaves hi at 0 and reports false.
    debug_reply("{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"excl\":\"0x%08X\",\"valid\":%d,"
                "\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"s3_old\":\"0x%08X\",\"s3_new\":\"0x%08X\","
                "\"call_target\":\"0x%08X\",\"frame\":%u}\n",
                id, s3_watch.lo < s3_watch.hi ? "true" : "false", s3_watch.lo, s3_watch.hi, s3_watch.excl,
                s3_watch.valid, 0u, 0u, 0u, 0u, 0u, 0u);
}

void cmd_ra_load_watch(int32_t id, const char* request) {
    // ra_watch is a file-level variable, so the value set here is still there for later requests.
    if (!arg_hex(id, request, "value", &ra_watch)) return;
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"watch\":\"0x%08X\",\"valid\":%d,\"load_pc\":\"0x%08X\",\"insn\":\"0x%08X\","
          "\"before_ra\":\"0x%08X\",\"src_addr\":\"0x%08X\",\"regs\":{",
          id, ra_watch, 0, 0u, 0u, 0u, 0u);
    // Lists all 32 registers by name, so a client gets the same set of keys even while "valid" is
    // 0.
    for (int i = 0; i < 32; ++i) t.add("%s\"%s\":\"0x%08X\"", sep(i), kGuestRegNames[i], 0u);
    t.add("}}\n");
    t.send();
}
