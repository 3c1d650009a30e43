// The execution probe and the lockstep reports of the core, the stack-watch profile, the
// host's memory-use samples and the Vulkan list (no Vulkan renderer: always empty).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus/memlog.h"
#include "core/time/xprobe.h"
#include "debug/machine/debug_host_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// Shared body of the two lockstep commands: func picks the function-level calls, otherwise the
// block-level ones are used.
void lockstep_command(int32_t id, const char* request, bool func) {
    const int32_t lo = debug_arg_int(request, "lo", -1), hi = debug_arg_int(request, "hi", -1);
    const int32_t record_only = debug_arg_int(request, "record_only", -1);
    // Set before arming, so the mode is already in place when the range takes effect. A missing or
    // negative value leaves the mode alone.
    if (record_only >= 0) (func ? lockstep_record_only : lockstep_block_record_only)(record_only);
    // Arming needs both ends. With just one of them, or neither, the command only reports.
    if (lo >= 0 && hi >= 0) (func ? lockstep_arm : lockstep_block_arm)(uint32_t(lo), uint32_t(hi));
    // The report is fetched after the changes above, so the reply shows their result. The vector
    // starts zero-filled, which makes it a valid empty string until the report is written.
    std::vector<char> text(func ? 8192 : 4096);
    (func ? lockstep_func_json : lockstep_block_json)(text.data(), text.size());
    debug_reply("{\"id\":%d,\"ok\":true,\"%s\":%s}", id, func ? "lockstep_func" : "lockstep", text.data());
}

}  // namespace


// The probe's report spans several lines; the reply keeps them.
void cmd_xprobe(int32_t id, const char*) {
    std::vector<char> text(56000);
    // A result of zero or less is treated as no report. Clearing the first byte makes the reply
    // fall back to "{}", which keeps the JSON well formed.
    if (xprobe_json(text.data(), text.size()) <= 0) text[0] = '\0';
    debug_reply("{\"id\":%d,\"ok\":true,\"xprobe\":%s}", id, text[0] ? text.data() : "{}");
}

void cmd_xprobe_arm(int32_t id, const char* request) {
    const int32_t frame_trip = debug_arg_int(request, "frame_trip", 0), stk_kb = debug_arg_int(request, "stk_kb", 0),
                  warmup = debug_arg_int(request, "warmup", 0);
    // All three thresholds are passed on every call and a missing one counts as 0, so a caller who
    // wants to change one must send the other two again.
    xprobe_arm_thresholds(frame_trip, stk_kb, warmup);
    debug_reply("{\"id\":%d,\"ok\":true,\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d}", id, frame_trip, stk_kb, warmup);
}

void cmd_xprobe_watch(int32_t id, const char* request) {
    char text[512];
    // Without "targets" the watch set stays as it is and the command only lists it.
    if (debug_arg_str(request, "targets", text, sizeof text)) xprobe_set_watch(text);
    const uint32_t count = xprobe_watch_count();
    std::string list;
    for (uint32_t i = 0; i < count; ++i) {
        // The longest piece is a comma, two quotes and ten characters of address, 13 in all, which
        // fits with its terminator.
        char piece[16];
        std::snprintf(piece, sizeof piece, "%s\"0x%08X\"", list.empty() ? "" : ",", xprobe_watch_item(i));
        // Caps the list at 744 characters. The first address takes 12 and each later one 13, so 57
        // addresses (740 characters) fit. "count" still gives the full number, so it can exceed
        // the length of "watching".
        if (list.size() + std::strlen(piece) > 744) break;
        list += piece;
    }
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%d,\"watching\":[%s]%s}", id, int(count), list.c_str(),
                count == 0 ? ",\"note\":\"no targets watched - the xprobe watched dump will be empty "
                             "regardless of what the game calls; pass targets=0x... to watch\""
                           : "");
}

void cmd_ce_profile(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"ce\":{\"cur_frame\":4294967295,\"max_depth\":0,\"samples\":0,\"frames\":[]}}",
                id);
}

// The host's samples of the main thread's stack; without a host none were taken.
void cmd_stack_profile(int32_t id, const char*) {
    std::vector<char> text(24 * 1024);
    // The host may not supply this function. The null test comes first and short-circuits, so a
    // missing function is never called, and both a missing one and a zero result lead to the empty
    // report.
    const auto samples = host_view().memory_samples_json;
    if (!samples || samples(text.data(), text.size()) == 0)
        std::snprintf(text.data(), text.size(), "{\"now\":{\"f\":0,\"kb\":0},\"max_kb\":0,\"stride\":1,\"count\":0,\"samples\":[]}");
    debug_reply("{\"id\":%d,\"ok\":true,\"sp\":%s}", id, text.data());
}

void cmd_vk_perf(int32_t id, const char* request) {
    debug_arg_int(request, "count", 60);
    debug_reply("{\"id\":%d,\"ok\":true,\"vk_perf\":[]}", id);
}

void cmd_lockstep(int32_t id, const char* request) { lockstep_command(id, request, false); }
void cmd_lockstep_func(int32_t id, const char* request) { lockstep_command(id, request, true); }
