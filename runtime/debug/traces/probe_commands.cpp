// The execution probe (kept here: no interpreter probe in this build), the stack-watch
// and memory-use profiles, the Vulkan list and the lockstep reports of the core.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus/memlog.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

struct XProbe {
    int32_t frame_trip = 0, stk_kb = 0, warmup = 0, tripped = 0;
    std::vector<uint32_t> targets;
} probe;

// "0x8001,0x8002 ..." separated by commas or spaces; at most 64 kept.
void parse_targets(const char* text) {
    probe.targets.clear();
    const char* p = text;
    while (*p && probe.targets.size() < 64) {
        char* end;
        const unsigned long v = std::strtoul(p, &end, 0);
        if (end == p) {
            ++p;
            continue;
        }
        probe.targets.push_back(uint32_t(v));
        p = end;
    }
}

void lockstep_command(int32_t id, const char* request, bool func) {
    const int32_t lo = debug_arg_int(request, "lo", -1), hi = debug_arg_int(request, "hi", -1);
    const int32_t record_only = debug_arg_int(request, "record_only", -1);
    if (record_only >= 0) (func ? lockstep_record_only : lockstep_block_record_only)(record_only);
    if (lo >= 0 && hi >= 0) (func ? lockstep_arm : lockstep_block_arm)(uint32_t(lo), uint32_t(hi));
    std::vector<char> text(func ? 8192 : 4096);
    (func ? lockstep_func_json : lockstep_block_json)(text.data(), text.size());
    debug_reply("{\"id\":%d,\"ok\":true,\"%s\":%s}", id, func ? "lockstep_func" : "lockstep", text.data());
}

}  // namespace

namespace debug_detail {
void xprobe_reset() { probe = XProbe{}; }
}  // namespace debug_detail

void cmd_xprobe(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"xprobe\":{\n\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d,\"tripped\":%d,\n"
                "\"watched\":%u,\n\"calls\":[]\n}}",
                id, probe.frame_trip, probe.stk_kb, probe.warmup, probe.tripped, unsigned(probe.targets.size()));
}

void cmd_xprobe_arm(int32_t id, const char* request) {
    probe.frame_trip = debug_arg_int(request, "frame_trip", 0);
    probe.stk_kb = debug_arg_int(request, "stk_kb", 0);
    probe.warmup = debug_arg_int(request, "warmup", 0);
    probe.tripped = 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d}", id, probe.frame_trip,
                probe.stk_kb, probe.warmup);
}

void cmd_xprobe_watch(int32_t id, const char* request) {
    char text[512];
    if (debug_arg_str(request, "targets", text, sizeof text)) parse_targets(text);
    std::string list;
    for (uint32_t t : probe.targets) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "%s\"0x%08X\"", list.empty() ? "" : ",", t);
        if (list.size() + std::strlen(piece) > 744) break;
        list += piece;
    }
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%d,\"watching\":[%s]%s}", id, int(probe.targets.size()), list.c_str(),
                probe.targets.empty() ? ",\"note\":\"no targets watched - the xprobe watched dump will be empty "
                                        "regardless of what the game calls; pass targets=0x... to watch\""
                                      : "");
}

void cmd_ce_profile(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"ce\":{\"cur_frame\":4294967295,\"max_depth\":0,\"samples\":0,\"frames\":[]}}",
                id);
}

void cmd_stack_profile(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"sp\":{\"now\":{\"f\":%u,\"kb\":%u},\"max_kb\":%u,\"stride\":%u,\"count\":%u,"
                "\"samples\":[]}}",
                id, 0u, 0u, 0u, 1u, 0u);
}

void cmd_vk_perf(int32_t id, const char* request) {
    debug_arg_int(request, "count", 60);
    debug_reply("{\"id\":%d,\"ok\":true,\"vk_perf\":[]}", id);
}

void cmd_lockstep(int32_t id, const char* request) { lockstep_command(id, request, false); }
void cmd_lockstep_func(int32_t id, const char* request) { lockstep_command(id, request, true); }
