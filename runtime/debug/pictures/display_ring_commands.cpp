// What reached the screen: the display event ring (gpu_timeline), the display ring and
// the presented-image ring (nothing fills either in this build) and the capture mark
// that freezes the history around a glitch.
#include <cstdio>
#include <cstring>

#include "core/report/picture_events.h"
#include "debug/pictures/image_files.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// The limit is 1152 bytes below the area, which leaves room for the event that crosses it and for
// the closing text.
constexpr size_t kTimelineText = 328960, kTimelineLimit = 327808;
constexpr int kTimelineEvents = 4096;
constexpr int kPresentImages = 600, kPresentImageHeight = 120, kDisplaySlots = 64;

// What the last mark recorded. A release clears only the frozen flag, so the frame, count, picture
// path and its result can still be read afterwards; capture_mark_reset clears them all.
struct CaptureMark {
    int32_t frozen = 0, wide_ok = 0;
    uint64_t mark_frame = 0, count = 0;
    char wide_path[512] = "";
};
CaptureMark mark;
// Follows mark.frozen: the two are set and cleared together, and cmd_present_image_ring_stats
// reports this one.
int32_t present_images_frozen;

// The request's path: null and the error sent when it is missing or leaves the folder.
bool path_of(int32_t id, const char* request, char* path, size_t size) {
    // On failure the reply has already been sent, so a caller must simply return when it gets
    // false; sending another would answer the same request twice.
    if (!debug_arg_str(request, "path", path, size) || !*path) {
        debug_reply_error(id, "missing path");
        return false;
    }
    // A null result means the path is accepted; otherwise it is the error text to send.
    if (const char* refusal = debug_target_refusal(path)) {
        debug_reply_error(id, refusal);
        return false;
    }
    return true;
}

// Shared by the two display ring commands. The frame and the path are checked first, so a bad
// request gets its own error before the general one.
void display_ring_file(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    if (frame < 0) return debug_reply_error(id, "missing frame");
    char path[512];
    if (!path_of(id, request, path, sizeof path)) return;
    debug_reply_error(id, "display ring not started");
}

}  // namespace

namespace debug_detail {
// Goes further than a release: the count returns to 0 and the recorded path is emptied. The event
// ring has to be unfrozen as well, or it would stay stopped with no mark to show for it.
void capture_mark_reset() {
    mark = CaptureMark{};
    present_images_frozen = 0;
    display_event_ring_freeze(0);
}
}  // namespace debug_detail

// Lists the events of an inclusive range of frames. By default it covers the newest frame and the
// seven before it: with newest frame 100 that is 93 to 100, and with newest frame 5 it is 0 to 5.
void cmd_gpu_timeline(int32_t id, const char* request) {
    const uint64_t count = display_event_ring_total();
    display_event_record newest{};
    // Testing count first keeps count - 1 from wrapping round to a huge index when the ring is
    // empty.
    const bool any = count > 0 && display_event_ring_read(count - 1, &newest);
    const int32_t to = debug_arg_int(request, "to", any ? int32_t(newest.frame) : 0);
    int32_t from = debug_arg_int(request, "from", to > 7 ? to - 7 : 0);
    // With from at least 0 and to not below it, both are non-negative after these two checks,
    // which the casts to uint32_t in the loop rely on. A negative "to" is therefore refused.
    if (from < 0) from = 0;
    if (to < from) return debug_reply_error(id, "to < from");
    ReplyText t(kTimelineText);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    // Events are numbered from the start of the run and the ring keeps only the latest ones: if
    // the total is the ring size plus 5, the first number still held is 5.
    const uint64_t first = count > DISPLAY_EVENT_RING ? count - DISPLAY_EVENT_RING : 0;
    display_event_record oldest{};
    if (any) display_event_ring_read(first, &oldest);
    // "frames" gives the span held in the ring, not the range asked for, so a client can see what
    // it could still request.
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"frames\":[%u,%u],\"events\":[", id, (unsigned long long)count,
          any ? oldest.frame : 0u, any ? newest.frame : 0u);
    int written = 0;
    for (uint64_t i = first; i < count; ++i) {
        // Stops at whichever comes first, the event count or the text limit; the length is tested
        // before an event is added, hence the spare room behind the limit.
        if (written >= kTimelineEvents || t.length() >= kTimelineLimit) break;
        display_event_record r;
        // An event that cannot be read is skipped and does not end the list.
        if (!display_event_ring_read(i, &r)) continue;
        if (r.frame < uint32_t(from) || r.frame > uint32_t(to)) continue;
        // Each event is an array read by position: number, cycle, frame, kind, then its two
        // values. The number does not depend on the range, so replies to different requests can be
        // matched up.
        t.add("%s[%llu,%llu,%u,\"%s\",%u,%u]", written ? "," : "", (unsigned long long)i,
              (unsigned long long)r.cycle, r.frame, display_event_kind_name(r.kind), r.a, r.b);
        ++written;
    }
    t.add("],\"truncated\":%s}", written >= kTimelineEvents ? "true" : "false");
    t.send();
}

void cmd_display_ring_get(int32_t id, const char* request) { display_ring_file(id, request); }
void cmd_display_ring_aux(int32_t id, const char* request) { display_ring_file(id, request); }

void cmd_display_ring_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"capacity\":%d,\"valid\":%d,\"oldest_frame\":%u,\"newest_frame\":%u}", id,
                kDisplaySlots, 0, 0u, 0u);
}

void cmd_present_image_ring_stats(int32_t id, const char*) {
    // Only "frozen" is live here; the capacity and height are the constants above and the rest are
    // zeros.
    debug_reply("{\"id\":%d,\"ok\":true,\"oldest\":%u,\"newest\":%u,\"count\":%d,\"oldest_sequence\":%u,"
                "\"newest_sequence\":%u,\"frozen\":%d,\"capacity\":%d,\"height\":%d}",
                id, 0u, 0u, 0, 0u, 0u, present_images_frozen, kPresentImages, kPresentImageHeight);
}

void cmd_present_image_ring_get(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1), sequence = debug_arg_int(request, "sequence", -1);
    char path[512] = "";
    // Either a frame or a sequence number is enough, but the path is always needed.
    if ((frame < 0 && sequence < 0) || !debug_arg_str(request, "path", path, sizeof path) || !*path)
        return debug_reply_error(id, "need frame or sequence and path");
    if (const char* refusal = debug_target_refusal(path)) return debug_reply_error(id, refusal);
    // The ring is never allocated in this build.
    debug_reply_error(id, "image not in presented-image ring");
}

void cmd_capture_mark(int32_t id, const char* request) {
    // Starts as "status", the default for a request that names no op.
    char op[16] = "status";
    debug_arg_str(request, "op", op, sizeof op);
    if (!std::strcmp(op, "mark")) {
        // A second mark while frozen changes nothing, so the first frame, count and picture are
        // kept until a release; the reply still goes out with those values.
        if (!mark.frozen) {
            // The frame must be read before the name is built from it: frame 1234 gives
            // capture_mark_1234_wide.png.
            mark.mark_frame = display_events_host_frame();
            ++mark.count;
            std::snprintf(mark.wide_path, sizeof mark.wide_path, "capture_mark_%llu_wide.png",
                          (unsigned long long)mark.mark_frame);
            int w = 0, h = 0;
            // A null result means the picture was written. If it fails, the mark still freezes the
            // rings and only wide_ok tells of it.
            mark.wide_ok = capture_wide_png(mark.wide_path, &w, &h) == nullptr;
            mark.frozen = 1;
            present_images_frozen = 1;
            display_event_ring_freeze(1);
        }
    } else if (!std::strcmp(op, "release")) {
        mark.frozen = 0;
        present_images_frozen = 0;
        display_event_ring_freeze(0);
    } else if (std::strcmp(op, "status") != 0) {
        return debug_reply_error(id, "op must be status|mark|release");
    }
    // The stored path has at most 511 characters, so even if each one is doubled by a backslash
    // the result of 1022 fits.
    char path[1100];
    debug_json_escape(mark.wide_path, path, sizeof path);
    // All three operations end in this same reply, so a mark or a release also reports the state
    // it leaves.
    debug_reply("{\"id\":%d,\"ok\":true,\"frozen\":%d,\"mark_frame\":%llu,\"count\":%llu,\"wide_path\":\"%s\","
                "\"wide_ok\":%d,\"display_ring\":[%u,%u],\"gp0_ring\":[%u,%u],\"frame\":%llu}",
                id, mark.frozen, (unsigned long long)mark.mark_frame, (unsigned long long)mark.count, path,
                mark.wide_ok, 0u, 0u, 0u, 0u, (unsigned long long)display_events_host_frame());
}

// While the render thread runs its frames and context hand-overs follow "active".
void cmd_render_thread(int32_t id, const char*) {
    RenderThreadStatus r;
    // Having no hook and a hook that returns false are treated alike, as not active. The record
    // has no values set before the hook fills it, so nothing in it may be read until the hook has
    // returned true.
    if (!picture_view().render_thread || !picture_view().render_thread(&r))
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"active\":0}", id);
    char reason[128];
    // The reason may be null, and an empty string stands in for it.
    debug_json_escape(r.last_sync ? r.last_sync : "", reason, sizeof reason);
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":1,\"frames_in_flight\":%d,\"frames_in_flight_limit\":%d,"
                "\"frames_submitted\":%llu,\"frames_completed\":%llu,\"records\":%llu,\"syncs\":%llu,"
                "\"ring_full_waits\":%llu,\"last_sync\":\"%s\"}",
                id, r.frames_in_flight, r.frames_in_flight_limit, (unsigned long long)r.frames_submitted,
                (unsigned long long)r.frames_completed, (unsigned long long)r.records, (unsigned long long)r.syncs,
                (unsigned long long)r.ring_full_waits, reason);
}
void cmd_frame_gen(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":0}", id); }
