// The fingerprint log (PSX_OVERLAY_FP_LOG): every request the interpreter makes, with the
// registers it went in with and came out with, so that a native call can be set beside
// the interpreted runs of the same code.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/hash/checksum.h"
#include "core/time/sched.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_state.h"

namespace overlay_detail {

namespace {

// Once this many calls are recorded, the next one overwrites the oldest.
constexpr size_t kFpCap = 65536;

struct Fingerprint {
    uint64_t seq, cycle;
    uint32_t pc, in_crc, out_crc;
    int native;
    uint32_t in[34], out[34];  // r0..r31, hi, lo
};

std::vector<Fingerprint> ring;
// Counts the calls since the log was started, not the slots in use. The next slot is this count
// modulo the capacity, so setting it to 0 hides old records without clearing the ring.
uint64_t written;

// The order is fixed: hi goes to word 32 and lo to word 33. Both the checksums and the JSON
// register lists rely on it.
void regs_of(const cpu_state* ctx, uint32_t out[34]) {
    for (int r = 0; r < 32; ++r) out[r] = ctx->r[r];
    out[32] = ctx->hi;
    out[33] = ctx->lo;
}

void hex_list(std::FILE* f, const uint32_t* words) {
    for (int i = 0; i < 34; ++i) std::fprintf(f, "%s\"0x%08X\"", i ? "," : "", words[i]);
}

}  // namespace

void fingerprints_start() {
    const char* v = std::getenv("PSX_OVERLAY_FP_LOG");
    // Unset, empty or starting with 0 means off, so "01" is off as well.
    L.fp_log = v && *v && *v != '0';
    written = 0;
}

void fingerprint_call(const cpu_state* ctx, uint32_t pc, const cpu_state& before, bool native) {
    // The ring gets its memory at the first recorded call, so a run that records nothing holds
    // none.
    if (ring.empty()) ring.resize(kFpCap);
    Fingerprint& f = ring[written % kFpCap];
    // The slot was chosen before this increment: the first record sits in slot 0 and has seq 1.
    f.seq = ++written;
    f.cycle = sched_now();
    f.pc = pc;
    f.native = native;
    regs_of(&before, f.in);
    regs_of(ctx, f.out);
    // r1..r31 and the two words after them: 132 bytes.
    f.in_crc = crc32(f.in + 1, 33 * 4);
    f.out_crc = crc32(f.out + 1, 33 * 4);
}

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

int overlay_fp_log_enabled(void) { return L.fp_log; }

int overlay_shard_covers(uint32_t pc) {
    const uint32_t p = pc & kLow;
    return L.active && !(pc & 3) && p < kRam && (chain_of(p) >= 0 || overlay_entry_marked(pc));
}

void overlay_fp_log_record(uint32_t pc, const cpu_state* before, const cpu_state* after, int handled) {
    // The registers after the call take the place of the live context, those before it go in by
    // reference.
    fingerprint_call(after, pc, *before, handled != 0);
}

}  // extern "C"

extern "C" int overlay_fp_log_write_to(std::FILE* f) {
    if (!f) return -1;
    const uint64_t held = written < kFpCap ? written : kFpCap;
    std::fputs("[", f);
    for (uint64_t k = 0; k < held; ++k) {
        // Oldest first. With 65540 calls written, held is 65536 and k = 0 reads slot 4, which has
        // seq 5; the last k reads slot 3, which has seq 65540.
        const Fingerprint& p = ring[(written - held + k) % kFpCap];
        std::fprintf(f,
                     "%s{\"seq\":%llu,\"cycle\":%llu,\"addr\":\"0x%08X\",\"in\":\"0x%08X\",\"out\":\"0x%08X\",\"native\":%d,"
                     "\"in_regs\":[",
                     k ? ",\n" : "", (unsigned long long)p.seq, (unsigned long long)p.cycle, p.pc, p.in_crc, p.out_crc,
                     p.native);
        hex_list(f, p.in);
        std::fputs("],\"out_regs\":[", f);
        hex_list(f, p.out);
        std::fputs("]}", f);
    }
    std::fputs("]\n", f);
    return int(held);
}

extern "C" int overlay_fp_log_write(const char* path) {
    std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return -1;
    const int n = overlay_fp_log_write_to(f);
    // Buffered output may only fail at the close, so a failed close also counts as a failed write.
    return std::fclose(f) == 0 ? n : -1;
}
