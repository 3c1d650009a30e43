// The run around the guest: rewind and the save-state overlay, netplay (the host's link
// status), the resident data packs with their event ring (nothing adds packs or events).
// The mod launch timings, mod commands and counters and the override listing are the mod
// runtime's: until one is installed they say it is missing.
#include <cstring>
#include <string>
#include <vector>

#include "debug/machine/debug_host_view.h"
#include "debug/machine/mod_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "debug/server/missing_owner.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"

using namespace debug_detail;

namespace debug_detail {

namespace {
ModView mods;
HostView host;
}  // namespace

void set_mod_view(const ModView& view) { mods = view; }
const ModView& mod_view() { return mods; }
void set_host_view(const HostView& view) { host = view; }
const HostView& host_view() { return host; }

// A JSON string: control characters as \u%04x, quotes and back slashes escaped.
void json_quote(const char* text, size_t length, std::string& out) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += char(c);
        }
    }
    out += '"';
}

// The resident pack list and event ring: nothing adds to them in this build.
bool resident_status_json(char* buffer, size_t size) { return std::snprintf(buffer, size, "[]") < int(size); }

bool resident_events_json(char* buffer, size_t size, int32_t, int32_t, int32_t) {
    return std::snprintf(buffer, size, "{\"total\":0,\"capacity\":8192,\"entries\":[]}") < int(size);
}

}  // namespace debug_detail

namespace {

constexpr size_t kModReply = 1024, kReplyCopy = 2045;
constexpr size_t kOverrideArea = 16 * 1024, kOverrideLimit = 16128;

// A mod command's reply as JSON text: quotes and back slashes escaped, line feeds as \n,
// other control characters dropped.
std::string reply_text(const char* text) {
    std::string out;
    for (const char* p = text; *p && out.size() < kReplyCopy; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') out.append(1, '\\').append(1, char(c));
        else if (c == '\n') out += "\\n";
        else if (c >= 0x20) out += char(c);
    }
    return out;
}

const char* boolean(int b) { return b ? "true" : "false"; }

}  // namespace

void cmd_rewind_status(int32_t id, const char*) {
    // No capture suspension exists in this build.
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%s,\"open\":%s,\"title_blocked\":%s,\"snaps\":%u}\n", id,
                boolean(rewind_enabled()), boolean(rewind_menu_open()), boolean(0),
                unsigned(rewind_snapshot_count()));
}

// The menu's status text is shown exactly while save states are unavailable.
void cmd_overlay_status(int32_t id, const char*) {
    int open = 0, slot = 0, unavailable = 0;
    savestate_menu_state(&open, &slot, &unavailable);
    debug_reply("{\"id\":%d,\"ok\":true,\"save_menu_open\":%s,\"save_slot\":%d,\"save_unavailable\":%s,"
                "\"rewind_open\":%s,\"rewind_blocked\":%s}",
                id, boolean(open), slot, boolean(unavailable), boolean(rewind_menu_open()), boolean(0));
}

// The architecture stays "off": nothing in the host changes it. The stall text and its
// counts are the host's netplay link's.
void cmd_netplay_status(int32_t id, const char*) {
    char stall[64] = "off";
    uint32_t a = 0, b = 0;
    const int active = host.netplay_stall ? host.netplay_stall(stall, sizeof stall, &a, &b) : 0;
    char quoted[128];
    debug_json_escape(stall, quoted, sizeof quoted);
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":%d,\"host\":%d,\"rollback\":%d,\"architecture\":\"%s\","
                "\"max_players\":%d,\"players\":%d,\"tick\":%u,\"resolved_through\":%u,\"stall\":\"%s\","
                "\"remote_lead\":%d,\"desync\":%d,\"desync_tick\":%u,\"local_hash\":%u,\"remote_hash\":%u}",
                id, active ? 1 : 0, 0, 0, "off", 0, 0, a, b, quoted, 0, 0, 0u, 0u, 0u);
}

void cmd_mod_cmd(int32_t id, const char* request) {
    char name[64];
    if (!debug_arg_str(request, "name", name, sizeof name) || !*name) return debug_reply_error(id, "name required");
    char args[1024] = "";
    debug_arg_str(request, "args", args, sizeof args);
    if (!mods.run_command) return debug_reply_missing(id, kModRuntime);
    char reply[kModReply] = "";
    const int32_t result = mods.run_command(name, args, reply, sizeof reply);
    if (result == -1) return debug_reply_error(id, "unknown mod command");
    reply[kModReply - 1] = '\0';
    debug_reply("{\"id\":%d,\"ok\":true,\"result\":%d,\"reply\":\"%s\"}\n", id, result, reply_text(reply).c_str());
}

void cmd_resident_status(int32_t id, const char*) {
    char packs[4096];
    if (!resident_status_json(packs, sizeof packs)) return debug_reply_error(id, "resident status too large");
    debug_reply("{\"id\":%d,\"ok\":true,\"packs\":%s}", id, packs);
}

void cmd_resident_events(int32_t id, const char* request) {
    int32_t lo = debug_arg_int(request, "frame_lo", 0);
    if (lo < 0) lo = 0;
    const int32_t hi = debug_arg_int(request, "frame_hi", -1);
    const int32_t count = debug_arg_int(request, "count", 4096);
    if (count <= 0) return debug_reply_error(id, "count must be positive");
    std::vector<char> text(65536);
    if (!resident_events_json(text.data(), text.size(), lo, hi, count))
        return debug_reply_error(id, "resident events too large");
    debug_reply("{\"id\":%d,\"ok\":true,%s", id, text.data() + 1);
}

void cmd_func_override(int32_t id, const char*) {
    if (!mods.override_count) return debug_reply_missing(id, kModRuntime);
    const int32_t count = mods.override_count();
    ReplyText t(kOverrideArea);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"overrides\":[", id, count);
    char piece[512];
    for (int32_t i = 0; i < count; ++i) {
        OverrideEntry e{};
        if (!mods.override_copy || !mods.override_copy(i, &e)) break;
        e.name[sizeof e.name - 1] = '\0';
        char name[128], credit[16];
        debug_json_escape(e.name, name, sizeof name);
        if (e.credit < 0) std::snprintf(credit, sizeof credit, "\"self\"");
        else std::snprintf(credit, sizeof credit, "%d", e.credit);
        const int n = std::snprintf(piece, sizeof piece,
                                    "%s{\"id\":\"%s\",\"addr\":\"0x%08X\",\"calls\":%llu,\"guard_misses\":%llu,"
                                    "\"guarded\":%d,\"credit\":%s}",
                                    sep(i), name, e.pc, (unsigned long long)e.calls,
                                    (unsigned long long)e.guard_misses, e.guard_words, credit);
        if (n < 0 || t.length() + size_t(n) >= kOverrideLimit) break;
        t.add("%s", piece);
    }
    t.add("]}");
    t.send();
}
