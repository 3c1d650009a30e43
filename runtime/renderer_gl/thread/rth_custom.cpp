// Commands that carry pointed-to data by value, optional records with a present flag,
// and the presents with the producer's clocks and host-UI bits.
#include "renderer_gl/thread/rth_custom.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "core/time/sched.h"
#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/thread/rth_internal.h"
#include "renderer_gl/thread/rth_wire.h"

namespace {

// Whether a proxy's call goes on to the direct back end: not when it was queued (as a
// command of its own, or in the batch when small) or refused.
bool goes_direct(int caller, uint16_t opcode, const void* payload, uint32_t length) {
    // A refused call is dropped: false tells the proxy that nothing is left to do, just as after a
    // successful push.
    if (caller == RTH_REFUSE) return false;
    // RTH_DIRECT skips the push. A push that returns 0 also gives true here, so the call is made
    // directly instead of being lost.
    return !(caller == RTH_QUEUE && render_thread_push(opcode, 0, payload, length));
}

// Wire form of an optional float array. Both members are four bytes wide, so there is no padding
// and the record is 4 + 4N bytes, 36 for eight floats. Proxy and executor must use the same N.
template <int N>
struct Floats {
    int32_t present;
    float v[N];
};

// Packs the values and reports whether the proxy must still make the direct call. The struct
// starts zeroed, so null values travel as present 0 and zero floats. The tail comes last, so that
// leaving it out only shortens the length: ten floats with a tail make 48 bytes, nine without make
// 40.
template <int N>
bool floats_go_direct(uint16_t opcode, const float* values, float tail, bool with_tail) {
    struct {
        Floats<N> f;
        float tail;
    } p{};
    p.f.present = values != nullptr;
    if (values) memcpy(p.f.v, values, sizeof p.f.v);
    p.tail = tail;
    return goes_direct(render_thread_caller(), opcode, &p, with_tail ? sizeof p : sizeof p.f);
}

// Written when a pose record is executed and emptied by rth_ddgi_take_pose; a second record before
// the take replaces the first.
int ddgi_pose_slot = -1;  // none delivered
// The last prim-source payload pushed, flag first, in the same layout as the record so that memcmp
// can compare them. It means something only while last_prim_source_valid is set.
int32_t last_prim_source[4];
bool last_prim_source_valid = false;

}  // namespace

void rth_proxy_vram_upload(int x, int y, int w, int h, const uint16_t* pixels) {
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return;
    if (caller == RTH_QUEUE) {
        // This path reserves its own record instead of going through render_thread_push, so a
        // batch being gathered is closed first; reserve gives null while a record is open.
        rth_close_batch();
        // An empty or negative rectangle is still queued, as the 16-byte head alone. The product
        // is taken in 64 bits so that large sides cannot wrap: 1024 x 512 gives 524288 pixels and
        // a length of 1048592.
        const uint64_t count = w >= 1 && h >= 1 ? (uint64_t)w * (uint64_t)h : 0;
        const uint64_t length = 16 + count * 2;
        // The 64-bit length is checked before it is narrowed for reserve. Reserve itself gives
        // null for a record over half the ring, so the 1024 x 512 upload does not fit a 1 MiB
        // ring.
        void* p = length <= 0xFFFFFFF0u ? render_thread_reserve_record(RTH_OP_VRAM_UPLOAD, 0, (uint32_t)length) : nullptr;
        if (p) {
            const int32_t head[4] = {x, y, w, h};
            memcpy(p, head, sizeof head);
            if (count) memcpy(static_cast<uint8_t*>(p) + 16, pixels, (size_t)count * 2);
            render_thread_commit_record();
            return;
        }
        // The sync executes what was queued earlier and brings the context here, so the direct
        // upload below still lands in order.
        render_thread_sync("oversize_upload");
    }
    gl_direct_ops.vram_upload(x, y, w, h, pixels);
}

void rth_run_vram_upload(const uint8_t* p, uint32_t length) {
    if (length < 16) return;
    int32_t head[4];
    memcpy(head, p, sizeof head);
    const uint64_t count = head[2] >= 1 && head[3] >= 1 ? (uint64_t)head[2] * (uint64_t)head[3] : 0;
    // The pixel count is worked out again from the head with the proxy's formula, and a payload
    // too short for it is dropped before the pixels are read.
    if (length < 16 + count * 2) return;
    // The pixels are passed in place, without a copy, so the pointer is good only while this
    // record is being executed.
    gl_direct_ops.vram_upload(head[0], head[1], head[2], head[3], reinterpret_cast<const uint16_t*>(p + 16));
}

namespace {
// 96 cells of 8 bytes, the most that the proxy copies; a 12 x 8 map fills it exactly.
constexpr int kSkyCellBytes = 768;
struct SkyMap {
    int32_t rows, columns;
    uint32_t steps;
    int32_t angle, height, flag, cells_given;
    uint8_t cells[kSkyCellBytes];
};
}  // namespace

void rth_proxy_set_sky_map(int rows, int columns, uint32_t steps, int angle, int height, const void* cells,
                           int flag) {
    // The whole struct is sent whatever the map's size. cells_given records whether the pointer
    // was null, which the zeroed array alone could not tell.
    SkyMap m{rows, columns, steps, angle, height, flag, cells != nullptr, {}};
    if (cells && rows > 0 && columns > 0 && rows * columns <= 96) memcpy(m.cells, cells, (size_t)rows * columns * 8);
    if (goes_direct(render_thread_caller(), RTH_OP_SET_SKY_MAP, &m, sizeof m))
        gl_direct_ops.set_sky_map(rows, columns, steps, angle, height, cells, flag);
}

void rth_run_sky_map(const uint8_t* p, uint32_t length) {
    if (length < sizeof(SkyMap) || !gl_direct_ops.set_sky_map) return;
    SkyMap m;
    memcpy(&m, p, sizeof m);
    // The cells pointer leads into the payload, not into m, and is null when the caller gave none.
    gl_direct_ops.set_sky_map(m.rows, m.columns, m.steps, m.angle, m.height, m.cells_given ? p + offsetof(SkyMap, cells) : nullptr,
                              m.flag);
}

// The picture is width x height bytes; the payload is built on the heap (when that
// fails, the direct slot takes the call).
void rth_proxy_set_sky_texture(int width, int height, int horizon_row, const void* pixels) {
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return;
    if (caller == RTH_QUEUE) {
        const bool with = pixels && width > 0 && height > 0;
        const uint64_t bytes = with ? (uint64_t)width * (uint64_t)height : 0;
        // The bound keeps 12 + bytes within the 32-bit length that the push takes.
        uint8_t* payload = bytes <= 0x7FFFFFFF ? static_cast<uint8_t*>(malloc(12 + bytes)) : nullptr;
        if (payload) {
            // Without a picture both sides are sent as 0, so the executor computes 0 bytes and
            // passes null. The horizon row is sent either way.
            const int32_t head[3] = {with ? width : 0, with ? height : 0, horizon_row};
            memcpy(payload, head, sizeof head);
            if (bytes) memcpy(payload + 12, pixels, bytes);
            // The buffer is freed right after the push, queued or not, so the push must be done
            // with it when it returns.
            const bool queued = render_thread_push(RTH_OP_SET_SKY_TEXTURE, 0, payload, (uint32_t)(12 + bytes));
            free(payload);
            if (queued) return;
        }
    }
    gl_direct_ops.set_sky_texture(width, height, horizon_row, pixels);
}

void rth_run_sky_texture(const uint8_t* p, uint32_t length) {
    if (length < 12 || !gl_direct_ops.set_sky_texture) return;
    int32_t head[3];
    memcpy(head, p, sizeof head);
    // A negative side counts as 0 here; cast straight to unsigned, it would become a huge size.
    const uint64_t bytes = (uint64_t)(head[0] > 0 ? head[0] : 0) * (uint64_t)(head[1] > 0 ? head[1] : 0);
    if (length < 12 + bytes) return;
    gl_direct_ops.set_sky_texture(head[0], head[1], head[2], bytes ? p + 12 : nullptr);
}

// Ten floats and the count, 1 for 0, 0 when there is no record.
void rth_proxy_set_object_transform(const float* ten, int kind) {
    // The count doubles as the presence mark: a record with kind 0 travels as 1, kind 3 as 3, and
    // null as 0.
    const float count = ten ? (kind == 0 ? 1.0f : (float)kind) : 0.0f;
    if (floats_go_direct<10>(RTH_OP_SET_OBJECT_TRANSFORM, ten, count, true)) gl_direct_ops.set_object_transform(ten, kind);
}

void rth_run_object_transform(const uint8_t* p, uint32_t length) {
    // Must match the struct in floats_go_direct for N = 10 with its tail, 48 bytes in all, since
    // it is filled by a plain memcpy.
    struct {
        Floats<10> f;
        float count;
    } m;
    if (length < sizeof m || !gl_direct_ops.set_object_transform) return;
    memcpy(&m, p, sizeof m);
    // Presence is read from the count, not from the present flag. A queued kind 0 therefore
    // reaches the slot as 1.
    gl_direct_ops.set_object_transform(m.count != 0.0f ? m.f.v : nullptr, (int)m.count);
}

void rth_proxy_set_object_pose(const float* eight) {
    if (floats_go_direct<8>(RTH_OP_SET_OBJECT_POSE, eight, 0, false)) gl_direct_ops.set_object_pose(eight);
}

void rth_run_object_pose(const uint8_t* p, uint32_t length) {
    Floats<8> m;
    if (length < sizeof m || !gl_direct_ops.set_object_pose) return;
    memcpy(&m, p, sizeof m);
    // An absent pose makes no call, whereas absent vertex positions are passed on as null.
    if (m.present) gl_direct_ops.set_object_pose(m.v);
}

void rth_proxy_set_vertex_positions(const float* nine) {
    if (floats_go_direct<9>(RTH_OP_SET_VERTEX_POSITIONS, nine, 0, false)) gl_direct_ops.set_vertex_positions(nine);
}

void rth_run_vertex_positions(const uint8_t* p, uint32_t length) {
    Floats<9> m;
    if (length < sizeof m || !gl_direct_ops.set_vertex_positions) return;
    memcpy(&m, p, sizeof m);
    gl_direct_ops.set_vertex_positions(m.present ? m.v : nullptr);
}

void rth_run_ddgi_pose(const uint8_t* p, uint32_t length) {
    if (length >= 4) memcpy(&ddgi_pose_slot, p, 4);
}

int rth_ddgi_take_pose(void) {
    const int slot = ddgi_pose_slot;
    // Emptied on reading, so one delivered pose is used once.
    ddgi_pose_slot = -1;
    return slot;
}

bool rth_queue_arena_list(const int32_t* pairs, int count) {
    const int caller = render_thread_caller();
    // Refused counts as handled: true keeps the caller from going on to the direct path.
    if (caller == RTH_REFUSE) return true;
    if (caller != RTH_QUEUE) return false;
    // Null or a negative count becomes an empty list, and pairs beyond the 64th are cut off, which
    // keeps the copy within payload.
    count = !pairs || count < 0 ? 0 : count > 64 ? 64 : count;
    int32_t payload[1 + 128];
    payload[0] = count;
    if (count) memcpy(&payload[1], pairs, (size_t)count * 8);
    // Only the used part is sent: three pairs make 4 + 24 = 28 bytes.
    return render_thread_push(GL_OP_ARENA_LIST, 0, payload, (uint32_t)(4 + count * 8)) != 0;
}

void rth_run_arena_list(const uint8_t* p, uint32_t length) {
    int32_t count = 0;
    if (length < 4) return;
    memcpy(&count, p, 4);
    // The count is checked against the local array's 64 pairs before it sizes the copy, and the
    // length must cover every pair.
    if (count < 0 || count > 64 || length < 4 + (uint32_t)count * 8) return;
    int32_t pairs[128];
    memcpy(pairs, p + 4, (size_t)count * 8);
    gl_renderer_set_arena_list(pairs, count);
}

// An equal record queued last is not queued again (until a wide-or-display present).
bool rth_queue_prim_source(const int32_t* three) {
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return true;
    if (caller != RTH_QUEUE) {
        // The direct call that follows sets the source without a record, so the remembered one may
        // be out of date. Forgetting it makes the next queued source go out even if it is equal.
        if (!render_thread_is_current()) last_prim_source_valid = false;
        return false;
    }
    // Null becomes four zeros, so two nulls in a row compare equal, while a real source of 0, 0, 0
    // differs by its flag.
    const int32_t payload[4] = {three != nullptr, three ? three[0] : 0, three ? three[1] : 0, three ? three[2] : 0};
    if (last_prim_source_valid && memcmp(payload, last_prim_source, sizeof payload) == 0) return true;
    if (!render_thread_push(GL_OP_PRIM_SOURCE, 0, payload, sizeof payload)) return false;
    // Remembered only after a successful push; otherwise a later equal source would be skipped
    // without having been queued.
    memcpy(last_prim_source, payload, sizeof payload);
    last_prim_source_valid = true;
    return true;
}

void rth_run_prim_source(const uint8_t* p, uint32_t length) {
    int32_t m[4];
    if (length < sizeof m) return;
    memcpy(m, p, sizeof m);
    gl_renderer_set_prim_source(m[0] ? &m[1] : nullptr);
}

namespace {
struct PresentTail {
    uint64_t counter, cycle;
    uint32_t ui_bits;
};
// Both tables are indexed by the RTH_PRESENT_ values, so their order must follow that enum. The
// counts also size the copy in rth_run_present.
constexpr int kPresentArgs[3] = {8, 6, 0};
constexpr uint16_t kPresentOp[3] = {RTH_OP_PRESENT_WIDE_OR_DISPLAY, RTH_OP_PRESENT_DISPLAY, RTH_OP_PRESENT_BLANK};
}  // namespace

// The host UI draws on the thread that holds the context: a present it draws into is
// not queued.
bool rth_queue_present(int kind, const int* args, int count) {
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return true;
    if (caller != RTH_QUEUE || count != kPresentArgs[kind]) return false;
    const uint32_t ui = host_menu_render_request();
    if (gl_host_ui_draws(ui) || gl_host_overlays_shown()) {
        render_thread_sync("host ui");
        return false;
    }
    // Probe lighting's pose for the frame, at the display's vertical centre.
    if (kind == RTH_PRESENT_DISPLAY) ddgi_frame_update((float)(args[1] + args[3] / 2));
    // The height is args[2] in this form and args[3] in the display form. A top of 16 and a height
    // of 240 give 136.
    if (kind == RTH_PRESENT_WIDE_OR_DISPLAY) ddgi_frame_update((float)(args[1] + args[2] / 2));
    uint8_t payload[8 * 4 + sizeof(PresentTail)];
    // The tail starts at the next multiple of 8 after the arguments: 32, 24 and 0 for the three
    // kinds. rth_run_present repeats this sum and must stay in step with it.
    const uint32_t args_bytes = (uint32_t)count * 4, at = (args_bytes + 7u) & ~7u;
    memset(payload, 0, sizeof payload);
    if (count) memcpy(payload, args, args_bytes);
    // Clock and guest cycle are read now, on the producer, because the record may be executed
    // noticeably later.
    const PresentTail tail = {platform_sdl_perf_counter(), sched_now(), ui};
    memcpy(payload + at, &tail, sizeof tail);
    // The first source after this present is thus sent again even if unchanged.
    if (kind == RTH_PRESENT_WIDE_OR_DISPLAY) last_prim_source_valid = false;
    return render_thread_push(kPresentOp[kind], 0, payload, at + (uint32_t)sizeof tail) != 0;
}

void rth_run_present(const uint8_t* p, uint32_t length, int kind) {
    const uint32_t args_bytes = (uint32_t)kPresentArgs[kind] * 4, at = (args_bytes + 7u) & ~7u;
    if (length < at + sizeof(PresentTail)) return;
    int a[8] = {};
    memcpy(a, p, args_bytes);
    PresentTail tail;
    memcpy(&tail, p + at, sizeof tail);
    // Stored before the present call, so that back-end code asking during it gets the queued
    // values. They stay until the next present replaces them.
    rth_present.counter = tail.counter;
    rth_present.cycle = tail.cycle;
    rth_present.ui_bits = tail.ui_bits;
    if (kind == RTH_PRESENT_WIDE_OR_DISPLAY)
        gl_renderer_present_wide_or_display(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    else if (kind == RTH_PRESENT_DISPLAY)
        gl_renderer_present_display(a[0], a[1], a[2], a[3], a[4], a[5]);
    else
        gl_renderer_present_blank();
}
