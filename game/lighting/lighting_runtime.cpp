#include "game/lighting/lighting_runtime.h"

#include <thread>

#include "core/bus/mem.h"
#include "game/far/far_rendering.h"
#include "mods/guest_memory.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/ddgi/ddgi_level.h"

namespace vantorque::ddgi_level {
namespace {

const uint8_t* ram_direct() { return mem_host_ram_pointer(); }
int lighting_on() { return gl_renderer_get_ddgi() || gl_renderer_get_ddgi_shadows() || gl_renderer_get_ddgi_lamps(); }
void level_patch() { far_rendering::fix_geometry_for_lighting(); }

// The guest runs on the thread that starts the program, which sets up this record first.
const std::thread::id guest_thread = std::this_thread::get_id();
int on_guest_thread() { return std::this_thread::get_id() == guest_thread; }

}  // namespace

Runtime& runtime() {
    static Runtime r = {mod_read8, mod_read32, ram_direct, lighting_on, ddgi_level_submit, level_patch, on_guest_thread};
    return r;
}

}  // namespace vantorque::ddgi_level
