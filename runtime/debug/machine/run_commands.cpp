// Run control, save-state requests and host input: the save-state service's request
// and status, the turbo flag, the host pause stack, the menu host's status, the removed
// run-control commands, and the host input commands, which feed SDL's event queue when
// the run has a window (a headless run has none and answers false).
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/time/host_pause.h"
#include "core/time/irq_delivery.h"
#include "core/time/slice.h"
#include "debug/machine/debug_host_view.h"
#include "debug/server/debug_commands.h"
#include "gpu/renderer/renderer.h"
#include "state/savestate.h"

namespace {

// Holds 0 or 1 and starts at 0; cmd_turbo reduces whatever it is given to one of the two.
int32_t turbo_enabled;

// The highest valid slot, inclusive, used both for the range test and in its error text.
constexpr int kLastSlot = SAVESTATE_SLOTS - 1;

// The debug-tool key hook; without a host it has no tools behind it.
int debug_tool_key(char key, char* state, size_t size) {
    // Without a hook the state text still gets filled, so the reply says why the key did nothing,
    // and the 0 returned becomes "ok":false.
    if (const auto hook = debug_detail::host_view().debug_tool_key) return hook(key, state, size);
    std::snprintf(state, size, "unavailable (debug tools not built)");
    return 0;
}

// The menu host's status; without a host no provider, window or disc is there.
void menu_host_status_json(char* buffer, size_t size) {
    if (const auto fragment = debug_detail::host_view().menu_host_json) return (void)fragment(buffer, size);
    // This is a run of keys without outer braces, because cmd_menu_host puts it inside an object
    // of its own. Only the pause depth and the resolution are live values here; a renderer scale
    // of 0 or less is reported as 1.
    std::snprintf(buffer, size,
                  "\"provider\":\"\",\"attached\":0,\"default_selection\":0,\"open\":0,\"paused\":0,\"pause_depth\":%d,"
                  "\"ui_capture\":0,\"netplay\":0,\"internal_resolution\":%d,\"fullscreen\":0,\"render_thread\":0,"
                  "\"frame_generation\":0,\"disc_count\":0,\"disc_mounted\":0",
                  host_pause_depth(), renderer_scale() > 0 ? renderer_scale() : 1);
}

}  // namespace

// Each check answers and returns at once, so a request gets exactly one reply. An ok here means
// the service accepted the request; cmd_savestate_status is where its state is read.
void cmd_savestate(int32_t id, const char* request) {
    // With -1 as the default, a missing slot and a negative one end in the same error.
    const int32_t slot = debug_arg_int(request, "slot", -1);
    if (slot < 0) return debug_reply_error(id, "missing slot");
    if (slot > kLastSlot) {
        debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"slot %d out of range (0..%d)\"}", id, slot, kLastSlot);
        return;
    }
    char op[16];
    if (!debug_arg_str(request, "op", op, sizeof op)) return debug_reply_error(id, "missing op");
    const bool save = std::strcmp(op, "save") == 0;
    if (!save && std::strcmp(op, "load") != 0) return debug_reply_error(id, "op must be save|load");
    if (!(save ? savestate_request_save(slot) : savestate_request_load(slot)))
        return debug_reply_error(id, "savestate request refused (LLE run cannot load states; check slot / "
                                     "configuration / netplay host)");
    // It needs no escaping to echo op, since only "save" and "load" get this far.
    debug_reply("{\"id\":%d,\"ok\":true,\"op\":\"%s\",\"slot\":%d}", id, op, slot);
}

void cmd_savestate_status(int32_t id, const char*) {
    // The service must write bare keys without braces, as they are placed after "ok" inside the
    // object below.
    char fragment[256];
    savestate_status_json(fragment, sizeof fragment);
    debug_reply("{\"id\":%d,\"ok\":true,%s}", id, fragment);
}

// No mod runtime runs hooks or function overrides yet, so no callback is ever active.
void cmd_snapshot_status(int32_t id, const char*) {
    // Read once, so the address shown and the address tested by savestate_point_allowed are the
    // same.
    const uint32_t pc = sched_forced_slice_pc();
    debug_reply("{\"id\":%d,\"ok\":true,\"callback_active\":false,\"host_call_depth\":%u,\"site\":%d,\"pc\":\"0x%08X\","
                "\"safe\":%s}",
                id, unsigned(irq_delivery_depth()), sched_forced_slice_kind(), pc,
                savestate_point_allowed(pc) ? "true" : "false");
}

void cmd_turbo(int32_t id, const char* request) {
    // "enabled" wins over "on", which is looked at only when the first is missing or negative. For
    // example, enabled=0 with on=1 gives 0, and enabled=5 is stored as 1.
    int32_t value = debug_arg_int(request, "enabled", -1);
    if (value < 0) value = debug_arg_int(request, "on", -1);
    if (value < 0) return debug_reply_error(id, "missing enabled");
    turbo_enabled = value ? 1 : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, turbo_enabled);
}

void cmd_turbo_state(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, turbo_enabled); }

// This command and the three after it ignore their request and leave the run alone; they answer
// with an error, and all but cmd_continue name what to query instead.
void cmd_pause(int32_t id, const char*) {
    debug_reply_error(id, "pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, gpu_frame_dump, etc.) "
                          "instead of synthesizing a snapshot");
}

void cmd_continue(int32_t id, const char*) {
    debug_reply_error(id, "continue is removed (pause is removed; nothing to resume)");
}

void cmd_step(int32_t id, const char*) {
    debug_reply_error(id, "step is removed; query a ring buffer over the window of interest instead of advancing N "
                          "frames synchronously");
}

void cmd_run_to_frame(int32_t id, const char*) {
    debug_reply_error(id, "run_to_frame is removed; use frame_range / read_frame_ram against the live frame ring "
                          "buffer instead");
}

// Pauses are stacked, so every successful on=1 needs its own on=0: after two pushes from depth 0,
// one pop leaves depth 1 and the host still paused. Any other value, or none, changes nothing and
// just reports the depth.
void cmd_host_pause(int32_t id, const char* request) {
    const int32_t on = debug_arg_int(request, "on", -1);
    bool ok = true;
    // A push can be refused, which turns the reply to "ok":false; the pop has no result to report.
    if (on == 1) ok = host_pause_push("debug") != 0;
    else if (on == 0) host_pause_pop();
    debug_reply("{\"id\":%d,\"ok\":%s,\"depth\":%d}", id, ok ? "true" : "false", host_pause_depth());
}

namespace {

// A press and release when `down` is negative, else the one edge; every push must land.
bool push_edges(int32_t down, const std::function<bool(int)>& push) {
    // A down of 0 sends the release alone and a positive one the press alone. In the pair below, a
    // press that fails ends the sequence, so no release follows it.
    if (down >= 0) return push(down > 0);
    return push(1) && push(0);
}

void reply_ok(int32_t id, bool ok) { debug_reply("{\"id\":%d,\"ok\":%s}", id, ok ? "true" : "false"); }

}  // namespace

// Injected input goes into SDL's event queue, which only a windowed run has.
void cmd_host_key(int32_t id, const char* request) {
    char name[64] = "";
    // Without a window the hook is null; the test below then stops before the name is read or a
    // push made, and the reply is "ok":false.
    const auto inject = debug_detail::host_view().inject_key;
    // The lambda refers to the local name and hook, which works because push_edges calls it before
    // this function returns and does not keep it.
    const bool ok = inject && debug_arg_str(request, "name", name, sizeof name) &&
                    push_edges(debug_arg_int(request, "down", -1), [&](int d) { return inject(name, d != 0); });
    reply_ok(id, ok);
}

// Follows the same path as cmd_host_key, with the button hook in place of the key hook.
void cmd_host_button(int32_t id, const char* request) {
    char name[64] = "";
    const auto inject = debug_detail::host_view().inject_button;
    const bool ok = inject && debug_arg_str(request, "name", name, sizeof name) &&
                    push_edges(debug_arg_int(request, "down", -1), [&](int d) { return inject(name, d != 0); });
    reply_ok(id, ok);
}

void cmd_host_mouse(int32_t id, const char* request) {
    const auto inject = debug_detail::host_view().inject_mouse;
    // Missing fields are passed as 0, so a request with only "wheel" still hands the hook the
    // position 0,0.
    const bool ok = inject && inject(debug_arg_int(request, "x", 0), debug_arg_int(request, "y", 0),
                                     debug_arg_int(request, "wheel", 0));
    reply_ok(id, ok);
}

void cmd_debug_key(int32_t id, const char* request) {
    const int32_t key = debug_arg_int(request, "key", -1);
    char state[256] = "";
    int ok = 0;
    // A single digit becomes its character, so 7 is passed as '7'.
    if (key >= 0 && key <= 9) ok = debug_tool_key('0' + key, state, sizeof state);
    else if (key >= 110 && key <= 112) ok = debug_tool_key(key - 12, state, sizeof state);
    // The state goes inside a JSON string. Swapping quotes and backslashes for an apostrophe keeps
    // the length, so it can be done in place with no second buffer.
    for (char* p = state; *p; ++p)
        if (*p == '"' || *p == '\\') *p = '\'';
    debug_reply("{\"id\":%d,\"ok\":%s,\"state\":\"%s\"}", id, ok ? "true" : "false", state);
}

void cmd_menu_host(int32_t id, const char*) {
    // The area must hold the whole fragment, since a cut one would break the JSON it is placed in.
    char fragment[768];
    menu_host_status_json(fragment, sizeof fragment);
    debug_reply("{\"id\":%d,\"ok\":true,%s}", id, fragment);
}
