/*
 * Runs the guest twice for a round trip: run_saving makes a state in mid-run and run_loading
 * starts from it, both ending a set number of frames after the request was served. boot prepares
 * the machine and the hooks, on_vblank asks for the save and counts the frames, service serves the
 * memory form and passes on to the slot service, and finish collects the results. They share the
 * globals mem and watch, so run_loading in the memory form needs the blob that run_saving left.
 */
#include "trip.h"

#include <cstdlib>
#include <cstring>

#include "../guest/demo/demo.h"
#include "config/settings/settings_record.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/run_loop.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "devices/input/host_pads.h"
#include "core/time/slice.h"
#include "devices/cdrom/cdrom_accel.h"
#include "gpu/display/gpu_display.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"

namespace state_test {
namespace {

// The memory form's own requests, served where the slot service would serve them.
struct MemoryForm {
    bool save = false, load = false;
    std::vector<uint8_t> blob;
    uint32_t served = 0;
} mem;

// The restore hook takes no arguments, so the cpu it captures is kept here.
cpu_state* context = nullptr;
std::vector<uint8_t> after_load;
void capture_after_load() { after_load = capture(*context); }

struct Watch {
    const TripPlan* plan = nullptr;
    bool asked = false;
    uint32_t served_at_start = 0;
    // -1 until the request has been served, then the number of frames since.
    int frames_since = -1;
    bool loading = false;
} watch;

// The sum of both counts, so on_vblank notices a served request without knowing which form it had.
uint32_t served() {
    savestate_status s{};
    savestate_status_get(&s);
    return s.generation + mem.served;
}

int32_t pending() { return mem.save || mem.load || savestate_pending(); }

void service(cpu_state* cpu, uint32_t pc) {
    // serve_when can hold back the save of a saving run. Once something has been served the hold
    // is over, and a loading run is never held.
    const bool held = !watch.loading && watch.plan && watch.plan->serve_when && !watch.plan->serve_when();
    if (held && served() == watch.served_at_start) return;
    if (mem.save && savestate_valid_resume_pc(pc) && savestate_point_allowed(pc)) {
        // The blob must resume at the service's pc, so it is set in a copy and the running cpu
        // stays as it is.
        cpu_state copy = *cpu;
        copy.pc = pc;
        uint8_t* data = nullptr;
        size_t n = 0;
        if (savestate_capture_memory(&copy, kBios, kEntry, &data, &n)) mem.blob.assign(data, data + n);
        std::free(data);
        mem.save = false;
        ++mem.served;
    }
    if (mem.load && savestate_point_allowed(pc)) {
        mem.load = false;
        ++mem.served;
        if (savestate_load_blob(mem.blob.data(), mem.blob.size(), kBios, kEntry, cpu, savestate_valid_resume_pc, 1)) {
            // The scheduler and the interrupt delivery are reset to fit the restored machine
            // before the guest restarts at the restored pc.
            sched_reset_after_restore(cpu);
            irq_reset_delivery_state();
            sched_restart_at(cpu->pc);
        }
    }
    savestate_service(cpu, pc);
}

void on_vblank() {
    Watch& w = watch;
    if (w.frames_since >= 0) {
        // The vblank that first sees the served request sets the count to 0, so with 60 frames the
        // exit is asked for at the 60th vblank after it.
        if (++w.frames_since == w.plan->frames) sched_request_exit();
        return;
    }
    if (served() != w.served_at_start) {
        w.frames_since = 0;
        return;
    }
    if (!w.asked && w.plan->when && w.plan->when()) {
        w.asked = true;
        if (w.plan->form == Form::slot) savestate_request_save(w.plan->slot);
        else mem.save = true;
    }
}

void boot(const TripPlan& plan, cpu_state& cpu) {
    reset_machine(cpu, guest_file(plan.disc));
    if (plan.program_pads) {
        const user_settings defaults;
        for (int k = 0; k < 2; ++k)
            parse_controller_mode(&host_pad_slots()[k], defaults.pad_device[k].c_str(), defaults.pad_mode[k]);
        host_input_plug_ports();
    }
    cdrom_set_boost_suppressed(plan.drive_boost ? 0 : 1);
    install_state_hooks(pending, service);
    sched_clear_exit_request();
    savestate_reset();
    savestate_configure(plan.folder.c_str(), plan.bios, plan.entry, plan.tag.c_str(), 0);
    watch = Watch{};
    watch.plan = &plan;
    // Read after savestate_reset and before any request, so that a later difference means this
    // run's request was served.
    watch.served_at_start = served();
    gpu_set_vblank_callback(on_vblank);
    context = &cpu;
    after_load.clear();
    sched_set_restore_hook(capture_after_load);
}

TripEnd finish(cpu_state& cpu) {
    sched_run(&cpu);
    gpu_set_vblank_callback(nullptr);
    sched_set_restore_hook(nullptr);
    TripEnd end;
    end.start = after_load;
    end.state = sched_run_state();
    end.machine = snapshot();
    end.blob = capture(cpu);
    sched_clear_exit_request();
    return end;
}

}  // namespace

TripEnd run_saving(const TripPlan& plan, cpu_state& cpu) {
    mem = MemoryForm{};
    boot(plan, cpu);
    TripEnd end = finish(cpu);
    // A saving run has no restore to capture, so its start is the saved blob itself.
    if (plan.form == Form::memory) {
        end.start = mem.blob;
    } else {
        char path[600];
        if (savestate_slot_path(plan.slot, path, sizeof path)) end.start = read_bytes(path);
    }
    return end;
}

TripEnd run_loading(const TripPlan& plan, cpu_state& cpu) {
    // Copied first, because the next line clears the blob that the saving run left.
    std::vector<uint8_t> blob = mem.blob;
    mem = MemoryForm{};
    boot(plan, cpu);
    // Marked as asked, so that on_vblank does not request a save in this run.
    watch.asked = true;
    watch.loading = true;
    if (plan.form == Form::slot) {
        savestate_request_load(plan.slot);
    } else {
        mem.blob = blob;
        mem.load = true;
    }
    return finish(cpu);
}

uint32_t demo_word(uint32_t offset) {
    uint32_t v = 0;
    // The mask turns the guest address into an offset within 2 MB of RAM.
    std::memcpy(&v, mem_ram() + ((DEMO_RESULTS + offset) & 0x1FFFFF), 4);
    return v;
}

}  // namespace state_test
