// The candidate table as the debug commands show it: every candidate, or the ones whose
// ranges hold one PC, each with the CRC its RAM has now.
#include "core/report/report_text.h"

#include "overlays/overlay_loader.h"
#include "overlays/overlay_state.h"

using namespace overlay_detail;

namespace {

// A text in a caller's buffer: a piece that does not fit is left out.
struct Text {
    char* p;
    size_t size, n = 0;
    template <typename... Args>
    void add(const char* format, Args... args) {
        report_append(p, size, &n, format, args...);
    }
    size_t room() const { return size - n; }
};

void fields(Text& t, const Candidate& c) {
    bool in_ram = true;
    const uint32_t live = ranges_crc(c.start, c.length, c.count, &in_ram);
    t.add("\"addr\":\"0x%08X\",\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,"
          "\"val_gen\":%u,\"gen\":%u,\"dll\":%d,\"diff_passes\":%u",
          c.segment | c.pc, c.state, c.count, c.crc, in_ram ? live : 0, int(in_ram && live == c.crc), c.val_gen,
          ranges_write_sum(c.start, c.length, c.count), c.owner, c.diff_passes);
}

bool holds(const Candidate& c, uint32_t p) {
    for (int k = 0; k < c.count; ++k)
        if (p >= c.start[k] && p - c.start[k] < c.length[k]) return true;
    return false;
}

}  // namespace

extern "C" {

int overlay_candidate_list(char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    t.add("[");
    for (int i = 0, n = 0; i < T.cand_count && t.room() >= 160; ++i) {
        t.add(n++ ? ",{" : "{");
        fields(t, T.cand[i]);
        t.add("}");
    }
    t.add("]");
    return int(t.n);
}

int overlay_candidates_at(uint32_t pc, char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    const uint32_t p = pc & kLow;
    t.add("[");
    for (int i = 0, n = 0; i < T.cand_count && t.room() >= 180; ++i) {
        const Candidate& c = T.cand[i];
        if (!holds(c, p)) continue;
        t.add("%s{\"index\":%d,", n++ ? "," : "", i);
        t.add("\"seg\":\"0x%08X\",", c.segment);
        fields(t, c);
        t.add(",\"device_touch\":%d}", c.device_touch);
    }
    t.add("]");
    return int(t.n);
}

}  // extern "C"
