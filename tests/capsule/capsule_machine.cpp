/*
 * Runs the long demo under the capsule recorder and replayer, and also drives a recorder with no
 * guest at all. Machine::run resets the console, hooks up save states, configures the capsule and
 * starts the scheduler; the vblank callback then steps the capsule until the limit, the program's
 * end or an exit request. The callbacks take no context, so they reach the current run through one
 * file-wide pointer and the game layer's values through one shared Layer. Runs therefore cannot
 * overlap, and both drivers renew the Layer and set the links before they configure.
 */
#include "capsule_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console_machine.h"
#include "core/time/sched.h"
#include "devices/cdrom/cdrom_accel.h"
#include "gpu/display/gpu_display.h"
#include "host/host_services.h"
#include "renderer_gl/diag/gl_diag.h"
#include "state/savestate.h"

namespace capsule_test {
namespace {

namespace cap = vantorque::capsule;
constexpr uint32_t kBios = 0x0B105C0Du, kEntry = 0x80010000u;

// Set only while run() is under way. on_vblank() uses it unchecked, which holds because run()
// removes the vblank callback before clearing it.
Machine* running = nullptr;

// The order matters: what each_vblank changes is there for the capsule's step of the same vblank,
// and after_vblank sees that step's outcome. Both get the number of vblanks already finished, so
// the first call passes 0.
void on_vblank() {
    Machine& m = *running;
    if (m.each_vblank) m.each_vblank(m.vblanks());
    cap::vblank();
    cap::frame();
    if (m.after_vblank) m.after_vblank(m.vblanks());
}

void on_loaded() {
    cap::state_loaded();
    if (running && running->after_load) running->after_load();
}

const cap::GameLinks test_links{
    [] { return layer().pitch; },
    [](double p) { layer().pitch = p; },
    [] { return layer().stick; },
    [](uint32_t w) { layer().stick = w; },
    [] { return layer().weapon_hold; },
    [](uint8_t v) { layer().calls.push_back("weapon_written " + std::to_string(v)); },
    [] { layer().calls.push_back("weapon_change"); },
    [] { layer().calls.push_back("power_change"); },
    [] { layer().calls.push_back("reset_changes"); },
    [](int) { return 1; },
    [] { return std::string(); },
    [](const uint8_t*, size_t) { return false; },
    [](int status) {
        layer().status = status;
        sched_request_exit();
    }};

}  // namespace

Layer& layer() {
    static Layer l;
    return l;
}

Machine::Machine() {
    std::filesystem::create_directories(root() + "/data");
    std::ofstream(root() + "/data/settings.toml") << "[vantorque]\nskip_intro = true\n";
    host_set_settings_path(root() + "/data/settings.toml");
}

// run() unsets just the names in env. This list also clears switches set straight in the process,
// which would otherwise reach the next test.
Machine::~Machine() {
    host_set_settings_path("");
    for (const char* name : {"PSX_VANTORQUE_CAPSULE_RECORD", "PSX_VANTORQUE_CAPSULE_REPLAY", "PSX_VANTORQUE_CAPSULE_FROM_BOOT",
                             "PSX_VANTORQUE_CAPSULE_FRAMES", "PSX_VANTORQUE_CAPSULE_POSE", "PSX_VANTORQUE_CAPSULE_AS_SHOWN"})
        unsetenv(name);
}

void use_test_links() {
    layer() = Layer{};
    cap::set_links(test_links);
}

void Machine::run() {
    use_test_links();
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    cpu_state cpu{};
    vt_test::reset_console(cpu, std::string(VT_GUEST_DIR) + "/bootrom.rom", std::string(VT_GUEST_DIR) + "/demo_long.cue");
    slice_hooks extra{};
    savestate_fill_slice_hooks(&extra);
    run_loop_install_slice_hooks(&extra);
    cpu_state_enter_reset(&cpu);
    cdrom_set_boost_suppressed(0);
    sched_clear_exit_request();
    savestate_reset();
    savestate_configure(slots().c_str(), kBios, kEntry, "", 0);
    savestate_set_after_load_hook(on_loaded);
    cap::configure();
    running = this;
    vblanks_ = 0;
    // The count rises after the step, so a limit of 1100 gives steps 0 to 1099. A limit of 0 still
    // runs one.
    gpu_set_vblank_callback([] {
        on_vblank();
        if (++running->vblanks_ >= running->vblank_limit) sched_request_exit();
    });
    // configure() may already have ended the program through the links; the status is then 0 or
    // more and the guest must not start.
    if (layer().status < 0) sched_run(&cpu);
    gpu_set_vblank_callback(nullptr);
    savestate_set_after_load_hook(nullptr);
    sched_clear_exit_request();
    running = nullptr;
    for (const auto& [name, value] : env) unsetenv(name.c_str());
}

// The error code keeps a capsules folder that does not exist from throwing; the list is then
// empty.
std::vector<std::string> Machine::folders() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(capsules(), ec)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

Recorder::Recorder() {
    std::ofstream(dir.path() + "/settings.toml") << "[vantorque]\n";
    host_set_settings_path(dir.path() + "/settings.toml");
    use_test_links();
    setenv("PSX_VANTORQUE_CAPSULE_FROM_BOOT", "1", 1);
    cap::configure();
    unsetenv("PSX_VANTORQUE_CAPSULE_FROM_BOOT");
    gl_renderer_snap_cancel();
    gl_snap_finish(nullptr, 0, 0, 0);
    cap::toggle_recording();
    cap::vblank();  // Waiting: from power-on it records at once
}

Recorder::~Recorder() { host_set_settings_path(""); }

// A width of 0 means no snapshot was asked for. The picture is 16:9, so a width of 320 gives 180
// rows, and its time grows by one microsecond a picture, so times never fall.
void Recorder::vblank(bool presenter) {
    cap::vblank();
    if (!presenter) return;
    if (const int w = gl_snap_begin()) {
        const int h = w * 9 / 16;
        std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
        rgb[0] = uint8_t(++pictures);
        gl_snap_finish(rgb.data(), w, h, 1000 + pictures);
    }
}

std::string Recorder::folder() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/capsules", ec)) return e.path().string();
    return {};
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing or refused input.bin shows as an empty list, because decode_input empties the records
// when it refuses.
std::vector<cap::FrameRecord> records_of(const std::string& capsule) {
    const std::string bytes = read_text(capsule + "/input.bin");
    std::vector<cap::FrameRecord> records;
    uint64_t start = 0;
    cap::decode_input({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, records, start);
    return records;
}

}  // namespace capsule_test
