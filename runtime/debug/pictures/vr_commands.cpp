// The stereo (VR) family: no OpenXR session and no render pass exist in this build, so
// every state is zero and enabling OpenXR is refused; frame_trace prints the trace.
#include <cstring>
#include <vector>

#include "debug/pictures/frame_trace.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// The host's VR readiness; without a host, blocked.
unsigned vr_status() {
    // The hook is taken into a local so that the null test and the call use the same pointer. The
    // answer goes out as a bare number, so callers print it with %u in the status fields.
    const auto ask = picture_view().vr_readiness;
    return ask ? unsigned(ask()) : 4u;
}

// Both openxr_stats and an openxr_control that changes nothing answer through here, so a client
// parses the same object from either command.
void openxr_stats_reply(int32_t id) {
    // Arguments are matched to the format by position alone, and the literal suffixes carry the
    // width: 0u for %u, 0ull for %llu, 0ll for %lld, 0.0 for %f. A field added to the text needs
    // its literal at the same place in the list, or every later value is read wrongly.
    debug_reply("{\"id\":%d,\"ok\":true,\"compiled\":%u,\"enabled\":%u,\"initialized\":%u,\"running\":%u,\"state\":%u,"
                "\"tracking\":%u,\"frame_open\":%u,\"result\":%d,\"stage\":\"%s\",\"runtime\":\"%s\","
                "\"last_failure\":\"%s\",\"last_failure_result\":%d,\"view_flags\":%llu,\"waits\":%llu,"
                "\"submitted\":%llu,\"empty\":%llu,\"failures\":%llu,\"session_generation\":%llu,"
                "\"submitted_session_generation\":%llu,\"predicted_time\":%llu,\"ipd_m\":%.6f,\"origin_up_dot\":%.6f,"
                "\"origin_inversion_streak\":%u,\"origin_ambiguous\":%u,\"units_per_meter\":%.6f,\"gl_version\":%llu,"
                "\"min_gl_version\":%llu,\"max_gl_version\":%llu,\"swapchain_format\":%lld,\"submitted_layer\":%u,"
                "\"quad_submitted\":%llu,\"submitted_source\":%u,\"native_submitted\":%llu,"
                "\"submitted_native_frame\":%llu,\"quad_distance_m\":%.6f,\"quad_width_m\":%.6f,"
                "\"quad_height_m\":%.6f,\"losses\":%llu,\"submitted_surfaces\":%u,\"surface_uploads\":%llu,"
                "\"surface_failures\":%llu}",
                id, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0, "off", "", "", 0, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull,
                0.0, 0.0, 0u, 0u, 0.0, 0ull, 0ull, 0ull, 0ll, 0u, 0ull, 0u, 0ull, 0ull, 0.0, 0.0, 0.0, 0ull, 0u, 0ull,
                0ull);
}

// stereo_dump and render_pass_dump: the path is required; nothing is written.
bool dump_path(int32_t id, const char* request) {
    // Holds at most 399 characters and the terminator; debug_arg_str cuts a longer value to fit.
    char path[400] = "";
    // An absent key returns null, while "path":"" succeeds with an empty buffer, so both tests are
    // needed. An unquoted run of digits comes back as hex text: 12 is read as the path 0xC.
    if (!debug_arg_str(request, "path", path, sizeof path) || !*path) {
        debug_reply_error(id, "missing path");
        return false;
    }
    // A null result means the path is acceptable; otherwise the text itself is the error sent to
    // the client.
    if (const char* refusal = debug_target_refusal(path)) {
        debug_reply_error(id, refusal);
        return false;
    }
    // True means no reply has been sent yet and the caller still owes one. On false the error has
    // already gone out, so the caller must return without replying.
    return true;
}

}  // namespace

void cmd_openxr_stats(int32_t id, const char*) { openxr_stats_reply(id); }

void cmd_openxr_views(int32_t id, const char*) {
    // The object goes out in pieces: this call leaves the eyes array open, the loop fills it, and
    // the last call closes it. A return in between would leave the client with unfinished JSON.
    debug_reply("{\"id\":%d,\"ok\":true,\"predicted_time\":%llu,\"submitted_pair_id\":%llu,"
                "\"submitted_guest_cycle\":%llu,\"submitted_predicted_time\":%llu,\"eyes\":[",
                id, 0ull, 0ull, 0ull, 0ull);
    // Eye 1 brings its own leading comma, so the list has none at its start or end. The
    // orientation is four zeros rather than the identity quaternion 0,0,0,1, so it does not
    // describe a rotation.
    for (int eye = 0; eye < 2; ++eye)
        debug_reply("%s{\"eye\":%d,\"position_m\":[%.6f,%.6f,%.6f],\"orientation_xyzw\":[%.6f,%.6f,%.6f,%.6f],"
                    "\"fov_lrud\":[%.6f,%.6f,%.6f,%.6f],\"rotation_q12\":[%d,%d,%d,%d,%d,%d,%d,%d,%d],"
                    "\"translation\":[%d,%d,%d],\"projection_q16\":[%d,%d,%d,%d]}",
                    eye ? "," : "", eye, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0,
                    0, 0, 0, 0, 0, 0, 0, 0, 0);
    debug_reply("]}");
}

void cmd_openxr_control(int32_t id, const char* request) {
    // A recenter has nothing to recentre.
    if (debug_arg_int(request, "enable", -1) >= 0)
        return debug_reply_error(id, "OpenXR enable refused (not compiled or rendering)");
    // Reached when enable is absent, not a number or negative, since all of these give a value
    // below 0. An explicit 0 is refused just like 1.
    openxr_stats_reply(id);
}

void cmd_openxr_input(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"sequence\":%llu,\"synthetic\":%u,\"focused\":%u,\"active\":[%u,%u],"
                "\"stick\":[[%.6f,%.6f],[%.6f,%.6f]],\"trigger\":[%.6f,%.6f],\"squeeze\":[%.6f,%.6f],"
                "\"trigger_active\":[%u,%u],\"squeeze_active\":[%u,%u],\"buttons\":[%u,%u],"
                "\"buttons_active\":[%u,%u],\"p1_source\":%d}",
                id, 0ull, 0u, 0u, 0u, 0u, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0);
}

void cmd_openxr_hands(int32_t id, const char*) {
    // The nested arrays are gathered in one buffer and sent once. With these fixed values the text
    // is about 850 characters long, well within 4096.
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "out of memory");
    // age_ms is the exception among the zeros: it holds the largest 32-bit value, because an age
    // of 0 would read as a sample taken just now.
    t.add("{\"id\":%d,\"ok\":true,\"sequence\":%llu,\"synthetic\":%u,\"focused\":%u,\"origin_valid\":%u,"
          "\"predicted_time\":%llu,\"age_ms\":%u,\"origin_position_m\":[%.9f,%.9f,%.9f],"
          "\"origin_orientation_xyzw\":[%.9f,%.9f,%.9f,%.9f],\"pose\":[",
          id, 0ull, 0u, 0u, 0u, 0ull, 4294967295u, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    // Builds a two by two array, hand outside and pose inside, in the shape [[a,b],[a,b]]. Each
    // level writes a comma before its second element only.
    for (int hand = 0; hand < 2; ++hand) {
        t.add("%s[", hand ? "," : "");
        for (int pose = 0; pose < 2; ++pose)
            t.add("%s{\"active\":%u,\"flags\":%u,\"position_m\":[%.9f,%.9f,%.9f],"
                  "\"orientation_xyzw\":[%.9f,%.9f,%.9f,%.9f]}",
                  pose ? "," : "", 0u, 0u, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        t.add("]");
    }
    // Closes the pose array and then the root object; it must come after both loops and before the
    // send.
    t.add("]}");
    t.send();
}

void cmd_stereo_stats(int32_t id, const char*) {
    // The status is the only figure here that is asked for at run time. captures is printed with a
    // bare %s because its argument is already JSON, an empty array; quotes around it would turn it
    // into a string. The hashes are quoted hex, so each shows sixteen zeros.
    debug_reply("{\"id\":%d,\"ok\":true,\"attempts\":%llu,\"pairs\":%llu,\"refused\":%llu,\"failed\":%llu,"
                "\"shed\":%llu,\"status\":%u,\"last_pair_id\":%llu,\"last_guest_cycle\":%llu,\"eye_cycles\":[%llu,%llu],"
                "\"eye_hashes\":[\"%016llx\",\"%016llx\"],\"eye_view\":[[%d,%d,%d],[%d,%d,%d]],\"last_eye\":%d,"
                "\"last_failure\":\"%s\",\"last_failed_attempt\":%llu,\"last_failed_eye\":%d,"
                "\"last_failed_reason\":\"%s\",\"retained_pair_id\":%llu,\"shedding\":%d,\"shed_streak\":%llu,"
                "\"shed_streak_ms\":%u,\"shed_streak_max\":%llu,\"stale_frames\":%llu,\"budget_resets\":%llu,"
                "\"budget_ms\":%.3f,\"budget_source\":%u,\"checkpoint_saves\":%llu,\"checkpoint_reuses\":%llu,"
                "\"checkpoint_ram_bytes\":%llu,\"last_pair_age_ms\":%llu,\"last_pair_ms\":%.3f,\"avg_pair_ms\":%.3f,"
                "\"published\":{\"valid\":%u,\"pair_id\":%llu,\"guest_cycle\":%llu,\"width\":%u,\"height\":%u,"
                "\"staged_mask\":%u,\"mode\":%u,\"presents\":%llu},\"captures\":%s}",
                id, 0ull, 0ull, 0ull, 0ull, 0ull, vr_status(), 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0, 0, 0, 0, 0, 0, 0,
                "", 0ull, 0, "", 0ull, 0, 0ull, 0u, 0ull, 0ull, 0ull, 0.0, 0u, 0ull, 0ull, 0ull, 0ull, 0.0, 0.0, 0u,
                0ull, 0ull, 0u, 0u, 0u, 0u, 0ull, "[]");
}

void cmd_stereo_dump(int32_t id, const char* request) {
    // The path is checked before the count, so a request with both wrong hears about the path
    // only.
    if (!dump_path(id, request)) return;
    // debug_arg_int holds huge numbers to the 32-bit range instead of failing: 5000000000 becomes
    // 2147483647, which the range check below then refuses. An absent count is 1.
    const int32_t count = debug_arg_int(request, "count", 1);
    if (count < 1 || count > 100) return debug_reply_error(id, "count must be 1..100");
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%d}", id, count);
}

void cmd_render_pass_dump(int32_t id, const char* request) {
    if (!dump_path(id, request)) return;
    // The count is echoed as it was read, without the 1..100 limit of stereo_dump.
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%d}", id, debug_arg_int(request, "count", 1));
}

void cmd_render_pass_refuse(int32_t id, const char* request) {
    // The switch is only echoed, not stored. An absent key counts as on, and any nonzero number is
    // reported as 1, so -3 gives 1.
    debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"status\":%u}", id, debug_arg_int(request, "on", 1) ? 1 : 0,
                vr_status());
}

void cmd_render_pass_stats(int32_t id, const char*) {
    ReplyText t(8192);
    if (!t.ok()) return debug_reply_error(id, "out of memory");
    // Most counters are zeros written into the format text, so only the address, the millisecond
    // figures and the statuses take arguments. The piece ends in a comma because the next add
    // continues the same object; the three adds must keep their order.
    t.add("{\"id\":%d,\"ok\":true,\"plans\":0,\"planned\":0,\"wanted\":0,\"refused\":0,\"passes\":0,\"aborted\":0,"
          "\"discarded\":0,\"watchdog\":0,\"vram_leaks\":0,\"nesting_repairs\":0,\"device_reads\":0,"
          "\"last_device_read\":\"0x%08X\",\"last_device_read_width\":0,\"verify_checks\":0,\"verify_mismatch\":0,"
          "\"dropped\":{\"spu\":0,\"cd\":0,\"timer\":0,\"dma\":0,\"gpu\":0,\"other\":0},",
          id, 0u);
    // status and local_status each ask the host anew through vr_status.
    t.add("\"last_pass_ms\":%.3f,\"avg_pass_ms\":%.3f,\"avg_begin_ms\":%.3f,\"avg_guest_ms\":%.3f,"
          "\"avg_end_ms\":%.3f,\"avg_restore_ms\":%.3f,\"guest_cycles_last\":0,\"disabled\":0,\"promotions\":0,"
          "\"pass_presents\":0,\"blended_presents\":0,\"expired\":0,\"late_presents\":0,\"unmatched_flips\":0,"
          "\"early_presents\":0,\"cost_us\":0,\"cost_rewarms\":0,\"frame_images\":0,\"journaled\":0,"
          "\"image_textures\":0,\"image_bytes\":0,\"status\":%u,\"backups_reused\":0,\"pass_attempts\":0,"
          "\"argument_refused\":0,\"status_refused\":0,\"begin_refused\":0,\"checkpoint_refused\":0,\"spans\":0,"
          "\"span_failures\":0,\"local_views\":0,\"local_attempts\":0,\"local_status\":%u,",
          0.0, 0.0, 0.0, 0.0, 0.0, 0.0, vr_status(), vr_status());
    // last_failure is a JSON null while last_abort_detail is an empty string, so a client must
    // accept both forms. The final two braces close span_fail and the root object.
    t.add("\"admission\":{\"plans\":0,\"frame\":0,\"zero_credit_refusals\":0,\"idle_ms\":%.3f,\"present_ms\":%.3f,"
          "\"prior_pass_ms\":%.3f,\"present_reserve_ms\":%.3f,\"spare_ms\":%.3f,\"frame_ms\":%.3f,\"cost_ms\":%.3f,"
          "\"budget_ms\":%.3f,\"wanted\":0,\"planned\":0},\"last_failure\":null,\"last_abort_detail\":\"\","
          "\"span_fail\":{\"reason\":0,\"pc\":\"0x%08X\",\"start\":\"0x%08X\",\"stop\":\"0x%08X\",\"ra\":\"0x%08X\","
          "\"after\":\"0x%08X\",\"insns\":0}}",
          0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0u, 0u, 0u, 0u, 0u);
    t.send();
}

void cmd_frame_trace(int32_t id, const char* request) {
    int32_t max = debug_arg_int(request, "max", 240);
    // A negative limit is treated as 0 before it reaches either exporter call.
    if (max < 0) max = 0;
    // The preset stays in place when the key is absent, because debug_arg_str then returns without
    // touching the buffer.
    char format[16] = "json";
    debug_arg_str(request, "format", format, sizeof format);
    // Only the exact word chrome picks the Chrome exporter; any other text gets the JSON one.
    const bool chrome = !std::strcmp(format, "chrome");
    auto exporter = chrome ? frame_trace_export_chrome : frame_trace_export_json;
    // The first pass has no buffer and only measures. The length leaves out the terminator, which
    // is why one more byte is added below.
    const long length = exporter(nullptr, 0, max);
    // Stopping here also keeps a negative length from turning into an enormous size_t in the
    // resize.
    if (length <= 0) return debug_reply_error(id, "frame trace export failed");
    std::vector<char> text;
    try {
        // A length of 1000 gives 1001 bytes. resize fills them with zeros, so the text is
        // terminated even if the second pass writes less.
        text.resize(size_t(length) + 1);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "out of memory");
    }
    // The second pass must use the same exporter and the same max as the measuring pass, or the
    // buffer would be sized for a different text.
    exporter(text.data(), length + 1, max);
    char quoted[40];
    // The format is the client's own text and may hold a backslash, which would break the reply if
    // echoed unescaped.
    debug_json_escape(format, quoted, sizeof quoted);
    // The trace goes in without quotes because the exporter's text is itself JSON and becomes a
    // nested value.
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"capacity\":%u,\"count\":%llu,\"dropped\":%llu,"
                "\"missing\":%llu,\"format\":\"%s\",\"max\":%d,\"trace\":%s}",
                id, frame_trace_enabled(), frame_trace_capacity(), (unsigned long long)frame_trace_count(),
                (unsigned long long)frame_trace_dropped(), (unsigned long long)frame_trace_missing(), quoted, max,
                text.data());
}
