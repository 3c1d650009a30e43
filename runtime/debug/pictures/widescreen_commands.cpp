// Widescreen commands: the GPU's margin, status, tagging counters, push-site ring and UI
// groups, the GTE's aspect factors, the host's native-wide switch, the dome probe and the
// drawing-command census. The backdrop stretch knobs are the renderers' backdrop
// settings and the GPU's debug backdrop test. Knobs no GPU or GTE module keeps yet answer
// that their owner is missing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/report/picture_events.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_text.h"
#include "debug/server/missing_owner.h"
#include "devices/gte/gte_project.h"
#include "gpu/gpu_queries.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/backdrop_settings.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_ring.h"
#include "gpu/wide/ws_model.h"

using namespace debug_detail;

namespace {

// The "not given" sentinel of the optional integer keys.
constexpr int32_t kNoThreshold = -123456789;

// The debug backdrop test's values as the last ws_dbg_stretch set them.
struct Knobs {
    // Mode 0 means the debug test is off. These values outlive the command, so a later
    // ws_dbg_stretch can change one key and keep the rest.
    int32_t dbg_mode = 0;
    uint32_t dbg_lo = 0, dbg_hi = 0, dbg_clut = 0;
} knobs;

WidescreenStatus status() {
    // Zeroed first, so a field the GPU does not fill in reads as 0 and not as stack garbage.
    WidescreenStatus s{};
    gpu_widescreen_status(&s);
    return s;
}

// One group of the GPU's tagging counters: five counters and two frame numbers.
struct TagGroup {
    // The GPU fills this struct through a byte pointer, so the order and width of the fields are
    // the layout of its counter block and must not be rearranged.
    uint64_t tag_calls, tag_rejected, hit, stale, guard_mismatch;
    uint32_t last_tag_frame, last_hit_frame;
};
// Five 8-byte counters and two 4-byte frame numbers make 40 + 8 = 48 with no padding. The check
// catches a changed size, but not two swapped fields of equal width.
static_assert(sizeof(TagGroup) == 48, "the GPU's tagging counter block");

void tag_group(std::string& out, const char* name, const TagGroup& g) {
    // Large enough for the worst case: with the longest name in use, world_roles, 20-digit
    // counters and 10-digit frame numbers, a group takes 234 characters.
    char piece[256];
    std::snprintf(piece, sizeof piece,
                  "\"%s\":{\"tag_calls\":%llu,\"tag_rejected\":%llu,\"hit\":%llu,\"stale\":%llu,\"guard_mismatch\":%llu,"
                  "\"last_tag_frame\":%u,\"last_hit_frame\":%u}",
                  name, (unsigned long long)g.tag_calls, (unsigned long long)g.tag_rejected, (unsigned long long)g.hit,
                  (unsigned long long)g.stale, (unsigned long long)g.guard_mismatch, g.last_tag_frame, g.last_hit_frame);
    // The comma depends on what is already in the string, so groups can be appended in any order
    // or number.
    if (!out.empty()) out += ',';
    out += piece;
}

// A fragment the GPU writes, wrapped as the reply object.
void reply_fragment(int32_t id, size_t size, int (*write)(char*, size_t)) {
    // The one size bounds both the reply text and the temporary body the writer fills.
    ReplyText t(size);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    // The fragment is a list of members without braces of its own; the object is opened here and
    // closed after the fragment.
    t.add("{\"id\":%d,\"ok\":true,", id);
    std::string body(size, '\0');
    const int n = write(body.data(), body.size());
    // The precision limits the copy to the length the writer reported. A negative result must
    // become 0, because printf takes a negative precision as no limit at all.
    t.add("%.*s}", n > 0 ? n : 0, body.data());
    t.send();
}

}  // namespace

namespace debug_detail {
void widescreen_commands_reset() {
    // The local copy and the GPU's state are reset together. Clearing only this copy would leave
    // the GPU running the last debug test while the next command starts from zeros.
    knobs = Knobs{};
    backdrop_settings_reset();
    gpu_set_backdrop_debug_mode(0, 0, 0, 0);
    ws_set_margin_override(-1);
}
}  // namespace debug_detail

void cmd_ws_margin(int32_t id, const char* request) {
    // The fallback is -2 because -1 is a real request, the one that clears the override. An absent
    // key thus falls below the accepted range and gets the error.
    const int32_t value = debug_arg_int(request, "value", -2);
    if (value < -1) return debug_reply_error(id, "missing value (>=0 to force, -1 to clear)");
    ws_set_margin_override(value);
    // Read after the override is set, so the reply shows the margins the GPU reports with it in
    // place.
    const WidescreenStatus s = status();
    debug_reply("{\"id\":%d,\"ok\":true,\"override\":%d,\"x_margin\":%d,\"activation_margin\":%d,\"active\":%d}", id,
                value, s.x_margin, s.x_margin > 0 ? s.activation_margin : 0, s.active);
}

void cmd_ws_hud_mode(int32_t id, const char*) { debug_reply_missing(id, kHudTagMode); }

void cmd_ws_tag_stats(int32_t id, const char*) {
    TagGroup hud{}, background{}, hud_roles{}, world_roles{};
    // Each call fills two groups in place; the casts are sound only while TagGroup matches the
    // GPU's block byte for byte.
    gpu_ws_tag_stats(reinterpret_cast<uint8_t*>(&hud), reinterpret_cast<uint8_t*>(&background));
    gpu_ws_tag_counts(reinterpret_cast<uint8_t*>(&hud_roles), reinterpret_cast<uint8_t*>(&world_roles));
    std::string groups;
    tag_group(groups, "hud", hud);
    tag_group(groups, "background", background);
    tag_group(groups, "hud_roles", hud_roles);
    tag_group(groups, "world_roles", world_roles);
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%llu,%s}", id, (unsigned long long)display_events_host_frame(),
                groups.c_str());
}

void cmd_ws_aspect(int32_t id, const char* request) {
    // With 0 as the fallback, an absent key fails the same test as a zero or negative one, so the
    // aspect changes only when both numbers are given.
    const int32_t num = debug_arg_int(request, "num", 0), den = debug_arg_int(request, "den", 0);
    if (num <= 0 || den <= 0) return debug_reply_error(id, "need num>0 den>0 (4 3 = squash off)");
    gte_set_aspect(num, den);
    debug_reply("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d}", id, num, den);
}

void cmd_ws_nw(int32_t id, const char* request) {
    const DisplayView& host = display_view();
    // -1 stands for not given, so each switch can be set alone, and a request with neither key
    // just reads the state.
    const int32_t on = debug_arg_int(request, "on", -1), pc = debug_arg_int(request, "projection_correction", -1);
    // The host may lack this hook, in which case the request is passed over and the reply still
    // shows the current state.
    if (on >= 0 && host.set_native_wide) host.set_native_wide(on ? 1 : 0);
    if (pc >= 0) gpu_set_projection_correction(pc ? 1 : 0);
    int corrected = 0;
    // One call gives two answers: the return value says whether correction is on, and the out
    // parameter counts the corrected vertices.
    const int correction = gpu_projection_correction_state(&corrected);
    const WidescreenStatus s = status();
    // The GPU counts no NCLIP rescues yet; no oversize triangle is ever counted.
    debug_reply("{\"id\":%d,\"ok\":true,\"native_wide\":%d,\"mode\":%d,\"nw_extra\":%d,\"projection_correction\":%d,"
                "\"projection_vertices\":%llu,\"nclip_rescues\":%llu,\"oversize_triangles\":%llu}",
                id, host.native_wide ? host.native_wide() : 0, s.mode, s.nw_extra, correction ? 1 : 0,
                (unsigned long long)(corrected > 0 ? corrected : 0), 0ull, 0ull);
}

void cmd_ws_backdrop_ring(int32_t id, const char*) { reply_fragment(id, 64 * 1024, ws_push_log_json); }

void cmd_ws_ui_groups(int32_t id, const char*) { reply_fragment(id, 512 * 1024, ws_ring_json); }

void cmd_ws_backdrop_margin(int32_t id, const char* request) {
    // Negative margins are meaningful here, so -1 cannot mean absent and the sentinel is used
    // instead.
    const int32_t m = debug_arg_int(request, "m", kNoThreshold);
    if (m != kNoThreshold) gpu_ws_set_margin_mode(m);
    const int mode = ws_backdrop_margin_mode();
    // The test for -2 must come before the one for negative values, which would also match it. So
    // -2 is adaptive, -1 whole-row, 0 off and 3 widen-cols.
    const char* name = mode == -2 ? "adaptive" : mode < 0 ? "whole-row" : mode > 0 ? "widen-cols" : "off";
    debug_reply("{\"id\":%d,\"ok\":true,\"margin\":%d,\"mode\":\"%s\"}", id, mode, name);
}

void cmd_ws_backdrop_stretch(int32_t id, const char* request) {
    // Works on a copy of the current settings, so keys left out of the request keep their values:
    // a request with only pct changes only pct.
    BackdropSettings b = backdrop_settings_now();
    static const char* const keys[4] = {"on", "pct", "thresh", "mode"};
    // Must stay in the same order as keys, since the loop pairs them by index; thresh at index 2
    // goes to threshold.
    int32_t* const fields[4] = {&b.on, &b.pct, &b.threshold, &b.mode};
    for (int k = 0; k < 4; ++k) {
        const int32_t v = debug_arg_int(request, keys[k], -1);
        // A negative number counts as not given, so these four settings cannot be made negative
        // from here.
        if (v >= 0) *fields[k] = v;
    }
    backdrop_settings_store(&b);
    debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"pct\":%d,\"thresh\":%d,\"mode\":%d,\"dbg\":{\"applied\":0,\"prims\":0,"
                "\"wide_cur\":0,\"base\":0,\"wide_w\":0,\"off\":0,\"bd_lo\":\"%08x\",\"bd_hi\":\"%08x\",\"src_lo\":\"%08x\","
                "\"src_hi\":\"%08x\"}}",
                id, b.on, b.pct, b.threshold, b.mode, 0u, 0u, 0u, 0u);
}

void cmd_ws_dbg_stretch(int32_t id, const char* request) {
    // New values are parsed into locals that start from the stored ones. Nothing is stored until
    // all three keys have parsed, so a malformed number leaves the earlier test untouched.
    uint32_t lo = knobs.dbg_lo, hi = knobs.dbg_hi, clut = knobs.dbg_clut;
    // arg_hex sends the error itself, and the || stops at the first failure, so the client gets a
    // single reply.
    if (!arg_hex(id, request, "lo", &lo) || !arg_hex(id, request, "hi", &hi) || !arg_hex(id, request, "clut", &clut))
        return;
    const int32_t mode = debug_arg_int(request, "mode", -1), pct = debug_arg_int(request, "pct", -1);
    BackdropSettings b = backdrop_settings_now();
    // Giving any mode, 0 included, also turns the stretch on in its own mode 1; pct alone leaves
    // both settings as they are.
    if (mode >= 0) {
        knobs.dbg_mode = mode;
        b.on = 1;
        b.mode = 1;
    }
    if (pct >= 0) b.pct = pct;
    backdrop_settings_store(&b);
    // Drops the top three address bits, so 0x80012345 is kept as 0x00012345 and the same location
    // matches through either form.
    knobs.dbg_lo = lo & 0x1FFFFFFFu;
    knobs.dbg_hi = hi & 0x1FFFFFFFu;
    knobs.dbg_clut = clut & 0xFFFFu;
    // The GPU's backdrop answer follows the debug test while its mode is not 0.
    gpu_set_backdrop_debug_mode(knobs.dbg_mode, knobs.dbg_clut, knobs.dbg_lo, knobs.dbg_hi);
    debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d,\"on\":%d,\"pct\":%d,\"lo\":\"%08x\",\"hi\":\"%08x\",\"clut\":\"%04x\","
                "\"matched\":0,\"matched_tagged\":0,\"applied\":0}",
                id, knobs.dbg_mode, b.on, b.pct, knobs.dbg_lo, knobs.dbg_hi, knobs.dbg_clut);
}

void cmd_ws_far_threshold(int32_t id, const char* request) {
    const int32_t t = debug_arg_int(request, "t", kNoThreshold);
    if (t != kNoThreshold) gte_set_aspect_depth_threshold(t);
    int32_t lo = 0, hi = 0;
    uint32_t n = 0, far = 0;
    gte_aspect_stats(&lo, &hi, &n, &far);
    // The threshold is read back from the GTE rather than echoed. With no samples counted the
    // smallest and largest depths mean nothing, so both are shown as 0.
    debug_reply("{\"id\":%d,\"ok\":true,\"threshold\":%d,\"sz_min\":%d,\"sz_max\":%d,\"sz_n\":%u,\"sz_far\":%u}", id,
                gte_aspect_depth_threshold(), n ? lo : 0, n ? hi : 0, n, far);
}

void cmd_ws_dome(int32_t id, const char*) { debug_reply_missing(id, kDomeAspect); }

void cmd_ws_dome_probe(int32_t id, const char* request) {
    const int32_t on = debug_arg_int(request, "on", -1);
    // Without on, the probe's settings stay as they are and the command only reads the table.
    if (on >= 0) dome_probe_set(on, debug_arg_int(request, "thr", -1));
    uint32_t ra[DOME_PROBE_ENTRIES], count[DOME_PROBE_ENTRIES];
    int32_t largest[DOME_PROBE_ENTRIES];
    const int n = dome_probe_read(ra, count, largest, DOME_PROBE_ENTRIES);
    // Indexes are sorted instead of the data, which keeps the three parallel arrays in step.
    // Counts of 5, 9, 5 give the order 1, 0, 2.
    int order[DOME_PROBE_ENTRIES];
    for (int i = 0; i < n; ++i) order[i] = i;
    // Largest count first; equal counts keep table order.
    std::stable_sort(order, order + n, [&](int a, int b) { return count[a] > count[b]; });
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"n\":%d,\"funcs\":[", id, n);
    // A row takes at most 56 characters, so one begun at 4015 ends by 4071 and still leaves room
    // for the closing brackets in 4096. Rows cut off here have the smallest counts, and n still
    // gives the full number.
    for (int i = 0; i < n && t.length() < 4016; ++i)
        t.add("%s{\"ra\":\"0x%08X\",\"n\":%u,\"max_sz\":%d}", i ? "," : "", ra[order[i]], count[order[i]],
              largest[order[i]]);
    t.add("]}");
    t.send();
}

void cmd_ws_census(int32_t id, const char* request) {
    char action[16] = "";
    debug_arg_str(request, "action", action, sizeof action);
    if (!std::strcmp(action, "on") || !std::strcmp(action, "off")) {
        // Only on and off get this far, and their second letters, n and f, tell them apart.
        const int on = action[1] == 'n';
        gpu_census_enable(on);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"seq\":%llu}", id, gpu_census_on(),
                                 (unsigned long long)gpu_census_count());
    }
    const int32_t start = debug_arg_int(request, "start", -1), end = debug_arg_int(request, "end", -1);
    // An absent or unknown action also arrives here, so the error names both ways of using the
    // command.
    if (start < 0 || end < 0) return debug_reply_error(id, "missing start/end (or action on|off)");
    // The default name stays when out is absent, because debug_arg_str then leaves the buffer
    // alone.
    char out[256] = "psx_census.csv";
    debug_arg_str(request, "out", out, sizeof out);
    int rows = 0;
    // With no census records nothing is written, but the file must be one that could be.
    if (const char* refusal = debug_target_refusal(out)) return debug_reply_error(id, refusal);
    if (gpu_census_count() > 0) {
        const char* error = nullptr;
        FILE* file = debug_file_open(out, "wb", &error);
        // The reason is compared by pointer, not by text, so it must be the shared kOutsideFolder
        // constant itself. That reason is passed on, and other failures get the general message.
        if (!file) return debug_reply_error(id, error == kOutsideFolder ? error : "census dump: cannot open file");
        // The casts keep the values because negative bounds were refused above.
        rows = gpu_census_write_file(file, uint32_t(start), uint32_t(end));
        // Closing before the reply flushes the rows, so a client can open the file as soon as it
        // hears back.
        std::fclose(file);
    }
    char quoted[600];
    debug_json_escape(out, quoted, sizeof quoted);
    debug_reply("{\"id\":%d,\"ok\":true,\"rows\":%d,\"path\":\"%s\",\"seq\":%llu}", id, rows, quoted,
                (unsigned long long)gpu_census_count());
}

void cmd_tesk_freshfix(int32_t id, const char*) { debug_reply_missing(id, kFreshFix); }
