// The frame history: a ring of per-frame machine records read by frame number, range,
// time series, first failed verification and snapshot bytes, and the four snapshot
// slots. Nothing records frames in this build, so the ring stays unallocated and every
// reading command answers as for an empty ring.
#include <cstdint>
#include <cstdio>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

constexpr uint64_t kRingFrames = 36000;
constexpr int32_t kMaxFramesPerRequest = 200;

struct FrameRecord {
    uint32_t frame;
    int32_t verify, diff_count;
    uint32_t regs[39];  // r0-r31, two unreported words, SR, CAUSE, EPC, I_STAT, I_MASK
    uint16_t display_x, display_y, display_w, display_h;
    uint8_t display_disabled;
    uint16_t pad_buttons, sio_stat, sio_ctrl;
    uint32_t dispatch_count;
    uint64_t total_dispatches;
    char last_func[32];
    uint32_t snapshot_base[4];
    uint8_t snapshot[4][128];
};
enum { kSr = 34, kCause, kEpc, kIStat, kIMask };

struct FrameRing {
    FrameRecord* records = nullptr;  // null: never allocated (no recorder)
    uint64_t count = 0;
};
FrameRing ring;

struct SnapshotSlot {
    uint32_t addr;
    int32_t active;
};
SnapshotSlot slots[4];

uint64_t oldest() { return ring.count > kRingFrames ? ring.count - kRingFrames : 0; }

const FrameRecord* held(int64_t frame) {
    if (!ring.records || frame < int64_t(oldest()) || uint64_t(frame) >= ring.count) return nullptr;
    const FrameRecord& r = ring.records[uint64_t(frame) % kRingFrames];
    return r.frame == uint32_t(frame) ? &r : nullptr;
}

// start and end of a range request; false after the error reply.
bool read_range(int32_t id, const char* request, int32_t* start, int32_t* end) {
    *start = debug_arg_int(request, "start", -1);
    *end = debug_arg_int(request, "end", -1);
    if (*start < 0 || *end < 0) return debug_reply_error(id, "missing start/end"), false;
    if (int64_t(*end) - *start + 1 > kMaxFramesPerRequest)
        return debug_reply_error(id, "max 200 frames per request"), false;
    return true;
}

}  // namespace

void cmd_history(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%llu,\"oldest\":%llu,\"newest\":%llu}", id,
                (unsigned long long)ring.count, (unsigned long long)oldest(),
                (unsigned long long)(ring.count ? ring.count - 1 : 0));
}

void cmd_get_frame(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    if (frame < 0) return debug_reply_error(id, "missing frame");
    if (!ring.records || frame < int64_t(oldest()) || uint64_t(frame) >= ring.count)
        return debug_reply_error(id, "frame not in buffer");
    const FrameRecord* r = held(frame);
    if (!r) return debug_reply_error(id, "frame record mismatch");
    ReplyText t(8192);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"frame\":%u,\"verify_pass\":%d,\"diff_count\":%d,\"cop0_sr\":\"0x%08X\","
          "\"cop0_cause\":\"0x%08X\",\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\","
          "\"display\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"disabled\":%d},\"pad_buttons\":\"0x%04X\","
          "\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"dispatch_count\":%u,\"total_dispatches\":%llu,"
          "\"last_func\":\"%s\",\"gpr\":[",
          id, r->frame, r->verify, r->diff_count, r->regs[kSr], r->regs[kCause], r->regs[kEpc], r->regs[kIStat],
          r->regs[kIMask], r->display_x, r->display_y, r->display_w, r->display_h, r->display_disabled,
          r->pad_buttons, r->sio_stat, r->sio_ctrl, r->dispatch_count, (unsigned long long)r->total_dispatches,
          r->last_func);
    for (int i = 0; i < 32; ++i) t.add("%s\"0x%08X\"", i ? "," : "", r->regs[i]);
    t.add("]}");
    t.send();
}

void cmd_frame_range(int32_t id, const char* request) {
    int32_t start, end;
    if (!read_range(id, request, &start, &end)) return;
    ReplyText t(size_t(kMaxFramesPerRequest) * 96 + 64);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"frames\":[", id);
    // 64-bit: an end at the top of the int range must not wrap the count.
    for (int64_t f = start; f <= end; ++f) {
        const char* sep = f > start ? "," : "";
        if (const FrameRecord* r = held(int32_t(f)))
            t.add("%s{\"frame\":%u,\"verify\":%d,\"sr\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"pad\":\"0x%04X\"}", sep,
                  r->frame, r->verify, r->regs[kSr], r->regs[kIStat], r->pad_buttons);
        else
            t.add("%s{\"frame\":%d,\"available\":false}", sep, int32_t(f));
    }
    t.add("]}");
    t.send();
}

void cmd_frame_timeseries(int32_t id, const char* request) {
    int32_t start, end;
    if (!read_range(id, request, &start, &end)) return;
    ReplyText t(size_t(kMaxFramesPerRequest) * 112 + 64);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"ts\":[", id);
    for (int64_t f = start; f <= end; ++f) {
        const char* sep = f > start ? "," : "";
        if (const FrameRecord* r = held(int32_t(f)))
            t.add("%s{\"f\":%u,\"v\":%d,\"sr\":\"0x%08X\",\"ist\":\"0x%08X\",\"imk\":\"0x%08X\",\"pad\":\"0x%04X\","
                  "\"dc\":%u}",
                  sep, r->frame, r->verify, r->regs[kSr], r->regs[kIStat], r->regs[kIMask], r->pad_buttons,
                  r->dispatch_count);
        else
            t.add("%snull", sep);
    }
    t.add("]}");
    t.send();
}

void cmd_first_failure(int32_t id, const char*) {
    for (uint64_t f = oldest(); f < ring.count; ++f) {
        const FrameRecord* r = held(int64_t(f));
        if (r && r->verify == 0) {
            debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%u,\"diff_count\":%d}", id, r->frame, r->diff_count);
            return;
        }
    }
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}", id);
}

void cmd_read_frame_ram(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    if (frame < 0) return debug_reply_error(id, "missing frame");
    if (!ring.records) return debug_reply_error(id, "ring buffer not allocated");
    uint32_t addr = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    int32_t len = debug_arg_int(request, "len", 1);
    len = len < 1 ? 1 : len > 128 ? 128 : len;
    if (frame < int64_t(oldest()) || uint64_t(frame) >= ring.count) return debug_reply_error(id, "frame not in buffer");
    const FrameRecord& r = ring.records[uint64_t(frame) % kRingFrames];
    for (int i = 0; i < 4; ++i) {
        const uint64_t base = r.snapshot_base[i];
        if (!base || base > addr || base + 128 < uint64_t(addr) + uint64_t(len)) continue;
        char hex[2 * 128 + 1];
        for (int32_t k = 0; k < len; ++k) std::snprintf(hex + 2 * k, 3, "%02x", r.snapshot[i][addr - base + k]);
        hex[2 * len] = '\0';
        debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%d,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"%s\"}", id, frame,
                    addr, len, hex);
        return;
    }
    debug_reply_error(id, "address not in any snapshot region for this frame");
}

void cmd_set_snapshot(int32_t id, const char* request) {
    const int32_t slot = debug_arg_int(request, "slot", -1);
    if (slot < 0 || slot > 3) return debug_reply_error(id, "invalid slot (0-3)");
    uint32_t addr = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    slots[slot] = {addr, addr != 0};
    debug_reply("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, slot, addr);
}

void cmd_get_snapshots(int32_t id, const char*) {
    ReplyText t(512);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"snapshots\":[", id);
    for (int i = 0; i < 4; ++i)
        t.add("%s{\"slot\":%d,\"addr\":\"0x%08X\",\"active\":%d}", i ? "," : "", i, slots[i].addr, slots[i].active);
    t.add("]}");
    t.send();
}
