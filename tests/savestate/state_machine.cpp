/*
 * Puts the console into a known state for a test and copies its state out for comparison.
 * reset_machine resets the console, installs the slice hooks and then sets the cpu to reset; a
 * test may install its own hooks afterwards. The captures come back as vectors the test owns, and
 * an empty one means that the capture or the write failed.
 */
#include "state_machine.h"

#include <fstream>
#include <iterator>

#include "console_machine.h"
#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "devices/spu/spu.h"
#include "gpu/gpu.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"

namespace state_test {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

void install_state_hooks(int32_t (*pending)(void), void (*service)(cpu_state*, uint32_t)) {
    slice_hooks extra{};
    // The service's entries are filled in first, so a null argument keeps them and a given one
    // replaces just its own.
    savestate_fill_slice_hooks(&extra);
    if (pending) extra.save_pending = pending;
    if (service) extra.savestate_service = service;
    run_loop_install_slice_hooks(&extra);
}

void reset_machine(cpu_state& cpu, const std::string& disc) {
    vt_test::reset_console(cpu, guest_file("bootrom.rom"), disc);
    install_state_hooks();
    cpu_state_enter_reset(&cpu);
}

std::vector<uint8_t> capture(const cpu_state& cpu) {
    uint8_t* data = nullptr;
    size_t n = 0;
    if (!savestate_capture_memory(&cpu, kBios, kEntry, &data, &n)) return {};
    std::vector<uint8_t> out(data, data + n);
    // The buffer belongs to the caller and is released with free, after the copy.
    std::free(data);
    return out;
}

std::vector<uint8_t> file_blob(const cpu_state& cpu, const std::string& path) {
    if (!savestate_write_file(&cpu, kBios, kEntry, path.c_str())) return {};
    return read_bytes(path);
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Snapshot snapshot() {
    // The SPU is synced before its RAM is copied.
    spu_sync();
    Snapshot s;
    s.ram.assign(mem_ram(), mem_ram() + mem_ram_size());
    s.scratchpad.assign(mem_scratchpad(), mem_scratchpad() + MEM_SCRATCHPAD_SIZE);
    s.spu_ram.assign(spu_ram(), spu_ram() + spu_ram_size());
    s.vram.assign(gpu_vram(), gpu_vram() + 1024 * 512);
    s.cycles = sched_now();
    return s;
}

}  // namespace state_test
