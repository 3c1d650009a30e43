// The execution probes: a watch list, per-frame crossing counts with an event ring and
// a summary ring, and the trip that stops the run.
#include "core/time/xprobe.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/irq.h"
#include "core/report/fault.h"
#include "core/report/report_sources.h"
#include "core/time/sched.h"
#include "platform/native_image.h"

namespace {

// kNone stands for no frame, since 0 is a valid frame number. kPhys drops the top three address
// bits, so mirrors of one address match the same watch entry.
constexpr uint32_t kNone = 0xFFFFFFFFu, kA954 = 0x8001A954u, kPhys = 0x1FFFFFFFu;
constexpr uint8_t kOpRes = 6;

struct Event {
    uint32_t frame;
    uint64_t cycle;
    uint32_t src, tgt, ds, sp, ra, stk, ist, imk;
    uint16_t depth;
    uint8_t op, site;
};

struct Summary {
    uint32_t frame, crossings, a954;
    int32_t dmax;
    uint32_t stk;
    uint64_t cycles;
};

struct Xprobe {
    uint32_t watch[XPROBE_MAX_WATCH];
    uint32_t watch_count;
    bool watch_set, thresholds_read, tripped;
    int32_t frame_trip, stk_trip, warmup;
    uint32_t frame = kNone, crossings, a954, stk_max;
    int32_t depth, depth_max;
    uint64_t first_cycle, last_cycle;
    uint32_t first_depth_frame = kNone;
    uint64_t first_depth_cycle;
    Event events[XPROBE_EVENT_RING];
    uint64_t event_total;
    Summary summary[XPROBE_SUMMARY_RING];
    uint64_t summary_total;
    bool frame_in_summary;  // the open frame's record is the newest summary entry
} X;

// The environment is read at first use only. xprobe_set_watch sets the same flag, so a list given
// by call beforehand wins over the variable.
void read_watch_env() {
    if (X.watch_set) return;
    X.watch_set = true;
    if (const char* v = std::getenv("PSX_XPROBE_WATCH")) xprobe_set_watch(v);
}

bool watched(uint32_t target) {
    read_watch_env();
    for (uint32_t i = 0; i < X.watch_count; ++i)
        if (X.watch[i] == (target & kPhys)) return true;
    return false;
}

// Unset or not a number gives 0, which for the two trip limits means off.
int32_t env_int(const char* name) {
    const char* v = std::getenv(name);
    return v ? int32_t(std::strtol(v, nullptr, 10)) : 0;
}

// Values from xprobe_arm_thresholds set the same flag and are not overwritten here.
void read_thresholds() {
    if (X.thresholds_read) return;
    X.thresholds_read = true;
    X.frame_trip = env_int("PSX_XPROBE_FRAME_TRIP");
    X.stk_trip = env_int("PSX_XPROBE_STK_KB");
    X.warmup = env_int("PSX_XPROBE_WARMUP");
}

uint32_t stack_kib() { return uint32_t(platform_thread_stack_in_use() / 1024); }

// Writes the open frame's record: a new entry the first time, the same entry after.
void close_frame() {
    if (X.frame == kNone) return;
    // The total moves before the write, so the open frame's slot is total - 1. With the flag set,
    // later calls rewrite that slot instead of adding one.
    if (!X.frame_in_summary) ++X.summary_total;
    X.frame_in_summary = true;
    X.summary[(X.summary_total - 1) % XPROBE_SUMMARY_RING] = {
        X.frame, X.crossings, X.a954, X.depth_max, X.stk_max, X.last_cycle - X.first_cycle};
}

void open_frame(uint32_t frame, uint64_t now) {
    // Must come first: the record is built from the fields cleared below.
    close_frame();
    X.frame = frame;
    X.frame_in_summary = false;
    X.crossings = X.a954 = X.stk_max = 0;
    // Depth does not carry over between frames. A return whose entry fell in the frame before
    // finds 0, and the tap leaves it there.
    X.depth = X.depth_max = 0;
    X.first_cycle = now;
}

const char* op_name(uint8_t op) {
    static const char* const kNames[] = {"JAL", "JALR", "JR", "J", "DD", "BR", "RES"};
    return op < 7 ? kNames[op] : "?";
}

// Appends to the buffer; the position never passes its end.
struct Out {
    char* buf;
    size_t size, pos;
    size_t left() const { return size - pos; }
    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (pos + 1 >= size) return;
        va_list ap;
        va_start(ap, format);
        const int n = std::vsnprintf(buf + pos, size - pos, format, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, not what fitted, so the position is held at the
        // terminator: size 100, position 90 and a text of 20 give 99.
        if (n > 0) pos = pos + size_t(n) < size ? pos + size_t(n) : size - 1;
    }
};

// Sequence numbers keep growing; only the slot wraps. A number is valid from oldest_event() up to,
// but not including, event_total.
const Event& event_at(uint64_t seq) { return X.events[seq % XPROBE_EVENT_RING]; }
uint64_t oldest_event() { return X.event_total > XPROBE_EVENT_RING ? X.event_total - XPROBE_EVENT_RING : 0; }

void put_event(Out& o, const Event& e, bool detail, const char* sep) {
    using ull = unsigned long long;
    o.put("%s{\"f\":%u,\"cyc\":%llu,\"op\":\"%s\",\"site\":%u,\"src\":\"0x%08X\",\"tgt\":\"0x%08X\",\"ds\":\"0x%08X\","
          "\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"d\":%u,\"stk\":%u",
          sep, e.frame, ull(e.cycle), op_name(e.op), e.site, e.src, e.tgt, e.ds, e.sp, e.ra, e.depth, e.stk);
    if (detail) o.put(",\"ist\":\"0x%X\",\"imk\":\"0x%X\"", e.ist, e.imk);
    o.put("}");
}

// The first event of the detail list: 24 before the current frame's first event.
uint64_t detail_start() {
    const uint64_t lo = oldest_event();
    uint64_t first = X.event_total;
    for (uint64_t s = lo; s < X.event_total; ++s)
        if (event_at(s).frame == X.frame) {
            first = s;
            break;
        }
    // No event of the current frame is in the ring, so the newest 24 are shown instead, or fewer
    // if the ring holds fewer.
    if (first == X.event_total) return X.event_total > lo + 24 ? X.event_total - 24 : lo;
    return first > lo + 24 ? first - 24 : lo;
}

}  // namespace

extern "C" {

// Called at both ends of a crossing: phase 0 goes in and raises the depth, any other phase comes
// back and lowers it. Both count as crossings. A null regs or an unwatched target leaves the
// counts and rings untouched.
void xprobe_tap_native_entry(const uint32_t* regs, uint32_t target, uint32_t ret, int32_t phase) {
    if (!regs || !watched(target)) return;
    const uint64_t now = sched_now();
    const uint32_t frame = uint32_t(report_frame_count());
    // The frame is opened before anything is counted, so this crossing belongs to the new frame.
    // Frames without a watched crossing get no summary entry.
    if (frame != X.frame) open_frame(frame, now);
    if (phase == 0) ++X.depth;
    else if (X.depth > 0) --X.depth;
    ++X.crossings;
    if ((target & kPhys) == (kA954 & kPhys)) ++X.a954;
    if (X.depth > X.depth_max) X.depth_max = X.depth;
    // Kept from the first time only, until xprobe_reset.
    if (X.depth > 0 && X.first_depth_frame == kNone) {
        X.first_depth_frame = frame;
        X.first_depth_cycle = now;
    }
    const uint32_t stk = stack_kib();
    if (stk > X.stk_max) X.stk_max = stk;
    X.last_cycle = now;
    // xprobe_json may have written this frame's record while the frame was still open; it is
    // written again so that it includes this crossing.
    if (X.frame_in_summary) close_frame();
    // Registers go by MIPS number: ds takes a0 (4) on the way in and v0 (2) on the way back, 29 is
    // sp and 31 is ra. Site is 20 for entry and 21 for return.
    X.events[X.event_total++ % XPROBE_EVENT_RING] = {
        frame, now, ret, target, regs[phase == 0 ? 4 : 2], regs[29], regs[31], stk, irq_stat(), irq_mask(),
        uint16_t(X.depth >= 0xFFFF ? 0xFFFF : X.depth), kOpRes, uint8_t(20 + (phase ? 1 : 0))};
    // The trip test comes after the event is stored, so the crossing that trips is in the ring.
    read_thresholds();
    if (X.tripped || int64_t(frame) < int64_t(X.warmup)) return;
    // Both limits must be exceeded, not just met: a frame limit of 100 trips at crossing 101. Zero
    // or a negative limit turns its test off.
    if ((X.frame_trip > 0 && X.crossings > uint32_t(X.frame_trip)) ||
        (X.stk_trip > 0 && stk > uint32_t(X.stk_trip))) {
        // Set before the halt, so the trip fires once until the thresholds are armed again or the
        // probe is reset.
        X.tripped = true;
        fatal_halt("xprobe: interp<->compiled boundary onset trip (per-frame crossings/host-stack over armed "
                   "threshold \xE2\x80\x94 see xprobe rings)");
    }
}

// Also clears an earlier trip, so the probe can fire again.
void xprobe_arm_thresholds(int32_t frame_trip, int32_t stk_kb, int32_t warmup) {
    X.thresholds_read = true;
    X.frame_trip = frame_trip;
    X.stk_trip = stk_kb;
    X.warmup = warmup;
    X.tripped = false;
}

// Replaces the whole list; null or empty text leaves it empty. Entries beyond XPROBE_MAX_WATCH are
// dropped.
void xprobe_set_watch(const char* text) {
    X.watch_set = true;
    X.watch_count = 0;
    const char* p = text ? text : "";
    while (X.watch_count < XPROBE_MAX_WATCH) {
        while (*p == '\t' || *p == ' ' || *p == ',' || *p == ';') ++p;
        char* end = nullptr;
        // Base 0 takes 0x as hex and a leading 0 as octal. "0x8001A954" is stored as 0x0001A954.
        const unsigned long v = std::strtoul(p, &end, 0);
        // strtoul would accept a sign and wrap a negative number, so signed entries end the list.
        if (end == p || *p == '-' || *p == '+') break;
        X.watch[X.watch_count++] = uint32_t(v) & kPhys;
        p = end;
        // A number with other text right behind it is kept, but parsing ends there: "0x100z 0x200"
        // watches 0x100 alone.
        if (*p && *p != '\t' && *p != ' ' && *p != ',' && *p != ';') break;
    }
}

uint32_t xprobe_watch_count(void) {
    read_watch_env();
    return X.watch_count;
}

uint32_t xprobe_watch_item(uint32_t index) { return index < xprobe_watch_count() ? X.watch[index] : 0; }

int32_t xprobe_tripped(void) { return X.tripped; }

int xprobe_json(char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    using ull = unsigned long long;
    read_thresholds();
    // Writes the open frame's record so the summary includes it; the frame goes on counting.
    close_frame();
    Out o{buf, size, 0};
    buf[0] = 0;
    o.put("{\n    \"tripped\": %d, \"trip_frame\": %u, \"mixed_depth_now\": %d,\n    \"first_depth_frame\": %u, "
          "\"first_depth_cycle\": %llu,\n    \"frame_trip\": %d, \"stk_kb_trip\": %d, \"warmup\": %d,\n",
          int(X.tripped), X.frame, X.depth, X.first_depth_frame, ull(X.first_depth_cycle), X.frame_trip, X.stk_trip,
          X.warmup);
    o.put("    \"watched\": [");
    bool first = true;
    // The lists share one buffer in order, so a long first list leaves less for the summary and
    // the detail. Each stops adding entries when little room is left.
    for (uint64_t s = oldest_event(); s < X.event_total && o.left() >= 240; ++s) {
        const Event& e = event_at(s);
        // A RES event passed the watch test when it was stored, so it is listed even if the watch
        // list has changed since.
        if (e.op != kOpRes && !watched(e.tgt)) continue;
        put_event(o, e, false, first ? "" : ",");
        first = false;
    }
    o.put("],\n    \"summary\": [");
    const uint64_t lo = X.summary_total > XPROBE_SUMMARY_RING ? X.summary_total - XPROBE_SUMMARY_RING : 0;
    for (uint64_t s = lo; s < X.summary_total && o.left() >= 160; ++s) {
        const Summary& m = X.summary[s % XPROBE_SUMMARY_RING];
        o.put("%s{\"f\":%u,\"cr\":%u,\"a954\":%u,\"dmax\":%d,\"stk\":%u,\"cyc\":%llu}", s == lo ? "" : ",", m.frame,
              m.crossings, m.a954, m.dmax, m.stk, ull(m.cycles));
    }
    o.put("],\n    \"detail\": [");
    const uint64_t from = detail_start();
    for (uint64_t s = from; s < X.event_total && o.left() >= 240; ++s) put_event(o, event_at(s), true, s == from ? "" : ",");
    o.put("]\n  }");
    return int(o.pos);
}

const char* xprobe_report_text(void) {
    // One shared buffer: the next call overwrites the text returned before.
    static char text[1 << 20];
    xprobe_json(text, sizeof text);
    return text;
}

void xprobe_reset(void) {
    // Also clears watch_set and thresholds_read, so the environment is read again at next use and
    // a list or limits set by call are lost. The two frame fields need kNone put back, because
    // zero would name a real frame.
    std::memset(static_cast<void*>(&X), 0, sizeof X);
    X.frame = X.first_depth_frame = kNone;
}

}  // extern "C"
