// The mod runtime's two diagnostics: the timed stages of the mod launch and the named
// counters, read through the mod view.
#include <cstring>
#include <memory>
#include <string>

#include "debug/machine/mod_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_server.h"
#include "debug/server/debug_text.h"
#include "debug/server/missing_owner.h"

using namespace debug_detail;

namespace {

constexpr int kRing = 256, kCounters = 128;

// A label as JSON text of at most 384 bytes: control characters as \u00XX.
std::string label_text(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char piece[8];
        if (c < 0x20) std::snprintf(piece, sizeof piece, "\\u00%02X", c);
        else if (c == '"' || c == '\\') std::snprintf(piece, sizeof piece, "\\%c", c);
        else std::snprintf(piece, sizeof piece, "%c", c);
        if (out.size() + std::strlen(piece) > 384) break;
        out += piece;
    }
    return out;
}

// A counter's name without control characters, quotes and back slashes, cut to 93.
std::string counter_name(const char* text) {
    std::string out;
    for (const char* p = text; *p && out.size() < 93; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') out += char(c);
    }
    return out;
}

}  // namespace

void cmd_host_launch_timings(int32_t id, const char* request) {
    const ModView& mods = mod_view();
    if (!mods.phases_read) return debug_reply_missing(id, kModRuntime);
    int count = debug_arg_int(request, "count", kRing);
    count = count < 1 ? 1 : count > kRing ? kRing : count;
    const std::unique_ptr<host_timing_record[]> records(new (std::nothrow) host_timing_record[kRing]);
    ReplyText t(kRing * 1200 + 256);
    if (!records || !t.ok()) return debug_reply_error(id, "alloc failed");
    uint64_t total = 0, overwritten = 0;
    const int n = mods.phases_read(records.get(), count, &total, &overwritten);
    t.add("{\"id\":%d,\"ok\":true,\"clock\":\"steady_us\",\"nested_durations_overlap\":true,\"capacity\":%u,"
          "\"total\":%llu,\"overwritten\":%llu,\"entries\":[",
          id, unsigned(kRing), (unsigned long long)total, (unsigned long long)overwritten);
    for (int i = 0; i < n; ++i) {
        const host_timing_record& r = records[i];
        t.add("%s{\"seq\":%llu,\"scope_id\":%llu,\"parent_id\":%llu,\"stage\":\"%s\",\"start_us\":%llu,"
              "\"duration_us\":%llu,\"ok\":%u,\"package\":\"%s\",\"feature\":\"%s\",\"labels_truncated\":%u}",
              sep(i), (unsigned long long)r.sequence, (unsigned long long)r.id, (unsigned long long)r.parent,
              mods.phase_name ? mods.phase_name(r.kind) : "unknown", (unsigned long long)r.start_us,
              (unsigned long long)r.duration_us, unsigned(r.ok), label_text(r.name).c_str(),
              label_text(r.second).c_str(), unsigned(r.truncated));
    }
    t.add("]}");
    t.send();
}

void cmd_mod_counters(int32_t id, const char*) {
    const ModView& mods = mod_view();
    if (!mods.counters_read) return debug_reply_missing(id, kModRuntime);
    const char* names[kCounters];
    uint64_t counts[kCounters], frames[kCounters], overflow = 0;
    const int used = mods.counters_read(names, counts, frames, kCounters, &overflow);
    const int n = used < kCounters ? used : kCounters;
    ReplyText t(kCounters * 160 + 256);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"counters\":[", id, (unsigned long long)guest_frame());
    for (int i = 0; i < n; ++i)
        t.add("%s{\"name\":\"%s\",\"count\":%llu,\"last_frame\":%llu}", sep(i), counter_name(names[i]).c_str(),
              (unsigned long long)counts[i], (unsigned long long)frames[i]);
    t.add("],\"overflow\":%llu}", (unsigned long long)overflow);
    t.send();
}
