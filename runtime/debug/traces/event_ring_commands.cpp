// The execution event ring's texts: its newest events in a reply or all of it in a file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/time/event_ring.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "debug/traces/event_ring_file.h"

using namespace debug_detail;

namespace {

// Turns the ring's records into JSON for a caller's buffer, for files and for the debug commands.
// event_text formats one record, and write_events and debug_event_ring_json loop over it, reading
// the total once so that the list has a fixed end. The tail command embeds the buffer form in its
// reply, while the dump command and event_ring_write_json share the file form.
const char* kind_name(uint32_t kind) {
    static const char* const names[] = {"NONE",     "IRQ_DELIVER", "IRQ_GATE",  "ISTAT_RAISE", "ISTAT_CHANGE", "DMA_KICK",
                                        "DMA_DONE", "MODE",        "DMA_SCHED", "ENQ",         "DEQ"};
    // DEQ, kind 10, is the last name, and higher kinds read as NONE. A new kind needs both a name
    // and a higher bound.
    return kind <= 10 ? names[kind] : "NONE";
}

const char* mode_name(uint32_t mode) {
    static const char* const names[] = {"UNKNOWN", "STATIC", "NATIVE_OVERLAY", "INTERP"};
    return mode <= 3 ? names[mode] : "UNKNOWN";
}

int event_text(const event_ring_record& r, char* out, size_t size) {
    return std::snprintf(out, size,
                         "{\"seq\":%llu,\"cycle\":%llu,\"kind\":\"%s\",\"mode\":\"%s\",\"pc\":\"0x%08X\",\"func\":"
                         "\"0x%08X\",\"ovl\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"detail\":%u,"
                         "\"aux\":\"0x%08X\"}",
                         (unsigned long long)r.seq, (unsigned long long)r.cycle, kind_name(r.kind),
                         mode_name(r.mode), r.pc, r.func, r.ovl, r.istat, r.imask, unsigned(r.detail), r.aux);
}

// The newest events oldest first, one a line; how many.
int32_t write_events(FILE* file) {
    const uint64_t total = event_ring_total();
    const uint64_t first = ring_oldest(total, EVENT_RING_SIZE);
    std::fputs("[", file);
    for (uint64_t seq = first; seq < total; ++seq) {
        char event[512];
        event_text(*event_ring_entry(seq), event, sizeof event);
        std::fprintf(file, "%s%s", seq == first ? "" : ",\n", event);
    }
    std::fputs("]\n", file);
    return int32_t(total - first);
}

}  // namespace

extern "C" size_t debug_event_ring_json(char* text, size_t size, int32_t n) {
    if (!text || size == 0) return 0;
    const uint64_t total = event_ring_total();
    // An n below 1 asks for 256, and no request gets more than the ring holds. With 100 events
    // held and n = 0, want is 100.
    const uint64_t want = std::min<uint64_t>(n < 1 ? 256 : uint64_t(n), std::min<uint64_t>(total, EVENT_RING_SIZE));
    size_t len = size_t(std::max(0, std::snprintf(text, size, "{\"total\":%llu,\"events\":[", (unsigned long long)total)));
    int written = 0;
    // The 600 bytes kept free cover the next event, its comma and the closing text. When the
    // buffer runs short the loop ends early, and the newest events are the ones left out.
    for (uint64_t seq = total - want; seq < total && len + 600 < size; ++seq) {
        char event[512];
        const int k = event_text(*event_ring_entry(seq), event, sizeof event);
        len += size_t(std::snprintf(text + len, size - len, "%s%.*s", sep(written++), k, event));
    }
    if (len + 3 <= size) len += size_t(std::snprintf(text + len, size - len, "]}"));
    // snprintf returns the length it wanted, so len can pass a small buffer. With size 10 and a
    // total of 5 the opening alone counts 21, and the result is 9.
    return std::min(len, size - 1);
}

// A path of the run's own choosing, not one inside the debug output folder.
extern "C" int event_ring_write_json(const char* path) {
    FILE* file = std::fopen(path ? path : "event_ring.json", "wb");
    if (!file) return -1;
    const int32_t entries = write_events(file);
    // A failed fclose can mean that buffered events never reached the file, so it counts as a
    // failure.
    return std::fclose(file) == 0 ? entries : -1;
}

void cmd_event_ring_tail(int32_t id, const char* request) {
    const int32_t n = debug_arg_range(request, "n", 64, 1, 4000);
    // An event with its comma takes at most 242 characters, so at 256 each all n of them fit.
    ReplyText t(size_t(n + 2) * 256);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"ring\":", id);
    // Static storage keeps these 1,024,512 bytes off the stack, but calls share it, so two at once
    // would overwrite each other's text.
    static char ring[(4000 + 2) * 256];
    debug_event_ring_json(ring, std::min(sizeof ring, t.room() > 2 ? t.room() - 2 : 1), n);
    t.add("%s}", ring);
    t.send();
}

void cmd_event_ring_dump(int32_t id, const char* request) {
    char path[256] = "event_ring.json";
    debug_arg_str(request, "path", path, sizeof path);
    const char* error = nullptr;
    FILE* file = debug_file_open(path, "wb", &error);
    if (!file) return debug_reply_error(id, error == kOutsideFolder ? error : "event_ring file open failed");
    const int32_t entries = write_events(file);
    std::fclose(file);
    char escaped[512];
    // The path comes from the request and may hold quotes or backslashes, which would break the
    // reply's JSON.
    debug_json_escape(path, escaped, sizeof escaped);
    debug_reply("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, escaped, entries);
}

void cmd_event_ring_clear(int32_t id, const char*) {
    debug_event_ring_clear();
    debug_reply("{\"id\":%d,\"ok\":true,\"cleared\":true}\n", id);
}
