// The controls' host table filled by the tests: a window that may or may not exist, its
// title, player 1's keys, a clock the test moves and fixed GPU figures; the scancode lookup
// is SDL's own. The data folder is one of the test program's own for its whole run.
#pragma once
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "fake_guest.h"
#include "game/controls/controls_state.h"
#include "game/controls/events_log.h"
#include "game/controls/host.h"
#include "game/settings/player_folder.h"
#include "host/frame/host_frame.h"
#include "platform/sdl/sdl_events.h"
#include "temp_dir.h"

namespace controls_fake {

// Two separate answers of the host, so a test can keep the window and still have the game not
// awake, or the other way round.
inline bool window = true, awake = true;
inline std::string title;
// Scancodes by pad action, with 0 for no key. The host table hands them out for player 1 and
// actions 0 to 23, and answers 0 otherwise.
inline int32_t primary[24] = {}, secondary[24] = {};
inline std::vector<uint16_t> held;  // the masks pressed on pad 1, one a call
inline int32_t pad_instance = -1;
inline uint16_t port_word = 0xFFFF;  // pad 1's, active-low
inline uint8_t port_sticks[4] = {128, 128, 128, 128};
// The defaulted comparison lets a test check the whole list of requests at once.
struct RumbleRequest {
    int small_on, large;
    bool operator==(const RumbleRequest&) const = default;
};
inline std::vector<RumbleRequest> rumbles;
// At this frequency a tick is one microsecond, so moving the counter by 16667 is about one frame
// at 60 Hz.
inline uint64_t counter = 0, frequency = 1000000;
inline std::string error = "no relative mode here";
// Indexed by scancode: a test holds Escape with keys[41] = 1.
inline uint8_t keys[512] = {};
// SDL's button mask, where 1 is the left button and 2 the middle one.
inline uint32_t buttons = 0;
// The position stays until changed, while the motion is what has gathered since the last read.
inline int mouse_x = 0, mouse_y = 0, motion_x = 0, motion_y = 0;
inline bool relative = false, refuse_relative = false, focused = true, menu_open = false;
inline int relative_calls = 0, pumps = 0;
inline std::vector<double> fine_yaws;
// Not owned: the record a test points this at must outlive its use, or be cleared by reset first.
inline const vantorque::controls::GeometryDiagRecord* diag = nullptr;  // the GPU's statistics, when kept

// Both statics are made on the first call and then kept. The temporary folder comes first because
// the initialiser of the second uses it, and so it is also destroyed last.
inline const std::filesystem::path& data_folder() {
    static vt_test::TempDir dir;
    static const std::filesystem::path data = [] {
        // Set just around the set-up call, so the variable doesn't leak into other tests of the
        // same program.
        setenv("PSX_USER_DIR", (std::filesystem::path(dir.path()) / "data").c_str(), 1);
        const auto made = vantorque::player_folder::set_up(std::filesystem::path(dir.path()) / "program");
        unsetenv("PSX_USER_DIR");
        return made;
    }();
    return data;
}

// Opens the file afresh on each call, so a test sees what has been written up to then. A missing
// file gives an empty text, in which a search simply finds nothing.
inline std::string read_data_file(const char* name) {
    std::FILE* f = std::fopen((data_folder() / name).c_str(), "rb");
    if (!f) return {};
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}
inline std::string log_text() { return read_data_file("vantorque-mouse-aim.log"); }

// A fresh record over the fake host and guest, the last log closed.
inline void reset() {
    namespace c = vantorque::controls;
    data_folder();
    // Must come before the record is rebuilt, which would lose the handle and leave the file open.
    if (c::state().log_file) std::fclose(c::state().log_file);
    c::construct_state();
    fake::reset();
    window = awake = true;
    title.clear();
    for (int32_t& k : primary) k = 0;
    for (int32_t& k : secondary) k = 0;
    held.clear();
    pad_instance = -1;
    port_word = 0xFFFF;
    std::fill(std::begin(port_sticks), std::end(port_sticks), uint8_t(128));
    // The pad overrides belong to the host code rather than to this header, and the last entries
    // of the table below write to them.
    host_pad_overrides() = {};
    rumbles.clear();
    counter = 0;
    std::fill(std::begin(keys), std::end(keys), uint8_t(0));
    buttons = 0;
    mouse_x = mouse_y = motion_x = motion_y = 0;
    relative = refuse_relative = menu_open = false;
    focused = true;
    relative_calls = pumps = 0;
    fine_yaws.clear();
    diag = nullptr;
    // The entries are matched to the table's members by position. Several share a signature, such
    // as the first two, so swapping them would compile and quietly answer the wrong question.
    c::host() = {
        [] { return awake; },
        [] { return window; },
        [](const char* t) { title = t; },
        [] { return error.c_str(); },
        [](const char* name) {
            // SDL's lookup gives a negative code for an unknown name here, while the controls use
            // 0 for no key.
            const int code = platform_sdl_scancode_from_name(name);
            return code < 0 ? 0 : code;
        },
        [](int player, int action) { return player == 1 && action >= 0 && action < 24 ? primary[action] : 0; },
        [] { return counter; },
        [] { return frequency; },
        [](c::GpuFigures* out) { *out = {7, 5, 3, -2, 1, 0, 4}; },
        [](int* count) {
            *count = 512;
            // Hands out the live array, so a key a test changes later shows at the next look
            // without another call.
            return static_cast<const uint8_t*>(keys);
        },
        [](int* x, int* y) {
            if (x) *x = mouse_x;
            if (y) *y = mouse_y;
            return buttons;
        },
        [](int* x, int* y) {
            *x = motion_x, *y = motion_y;
            // Reading uses the motion up, as SDL's relative mouse state does. A second read in the
            // same frame gets zero, so counts are not applied twice.
            motion_x = motion_y = 0;
        },
        [](bool on) {
            // Counted before the refusal, so a test can tell whether a refused capture is being
            // tried again.
            ++relative_calls;
            if (refuse_relative) return false;
            relative = on;
            return true;
        },
        [] { return focused; },
        [](int* w, int* h) { *w = 640, *h = 480; },
        [](int* w, int* h) { *w = 1280, *h = 960; },
        [] { ++pumps; },
        [] {},
        [] { return menu_open; },
        [](int16_t out[4]) {
            for (int i = 0; i < 4; ++i) out[i] = 0;
            return false;
        },
        [] { return int32_t(0); },
        [](double v) { fine_yaws.push_back(v); },
        [](void (*)()) {},
        [] { return static_cast<const uint8_t*>(fake::ram().data()); },
        [](c::GeometryDiagRecord* out) {
            // Without a record the caller's buffer is left as it was, and the false says so.
            if (diag) *out = *diag;
            return diag != nullptr;
        },
        [](int player, int action) { return player == 1 && action >= 0 && action < 24 ? secondary[action] : 0; },
        [](uint16_t mask) { held.push_back(mask); },
        [] { return pad_instance; },
        [](int small_on, int large) { rumbles.push_back({small_on, large}); },
        [] { return port_word; },
        [](uint8_t out[4]) { std::copy(std::begin(port_sticks), std::end(port_sticks), out); },
        [](uint16_t word) { host_pad_override_buttons(0, word); },
        [](const uint8_t axes[4]) { host_pad_override_axes(0, axes); },
        [](uint16_t mask) { host_pad_release_buttons(0, mask); },
    };
}

}  // namespace controls_fake
