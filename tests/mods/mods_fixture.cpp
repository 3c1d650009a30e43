/*
 * Puts the process-wide bus and mod tables back to a known empty state, and builds the small plans
 * and manifests the tests feed them. A test resets first, then commits and arms a plan of named
 * plugins, since a reset disarms the hooks and clears the plan's overrides. The state lives in
 * globals, so whatever a test leaves behind lasts until the next reset.
 */
#include "mods_fixture.h"

#include <cstdlib>
#include <string>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_mod.h"
#include "core/dispatch/mod_sites.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_arm.h"
#include "mods/mod_counters.h"
#include "mods/mod_runtime.h"
#include "mods/overrides.h"
#include "mods/state_sections.h"
#include "temp_dir.h"
#include "plan_packages.h"

namespace mods_test {

using namespace MorvelantV4;

void reset_machine() {
    static const vt_test::TempDir dir;  // removed at the program's exit
    static const std::string bios = dir.write("bios.bin", std::string(MEM_BIOS_SIZE, '\0'));
    mem_hook_table = mem_hooks{};
    mod_memory_reset(1);
    load_bios_image(bios.c_str());
    mod_runtime_reset();
    mod_hooks_disarm();
    mod_pc_hooks_clear();
    mod_override_clear_plan();  // tests register theirs plan-owned
    mod_override_requests_clear();
    mod_state_registry_clear();
    mod_counters_reset();
    mod_own_view_depth = 0;
}

void arm_plugins(std::initializer_list<std::string> ids) {
    ModResolution plan;
    plan.ok = true;
    for (const std::string& id : ids) {
        plan.plugins.push_back({id, "pkg-" + id, "feat"});
        plan.packages.push_back(vt_test::plan_package("pkg-" + id));
    }
    mod_commit_plan(std::move(plan));
    mod_arm_plan();
}

std::vector<uint8_t> written_sections() {
    uint8_t* out = nullptr;
    size_t size = 0;
    // A successful write that hands back no buffer also counts as empty. Otherwise the bytes are
    // copied out before the C buffer is freed here.
    if (!mod_state_sections_write(&out, &size) || !out) return {};
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

std::string fresh_group(const char* stem) {
    // One counter serves every stem, so "a" then "b" give "a-1" and "b-2".
    static int n = 0;
    return std::string(stem) + "-" + std::to_string(++n);
}

std::string package_manifest(const std::string& id, const std::string& rest) {
    return "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\n"
           "game_id = \"G\"\n" + rest;
}

}  // namespace mods_test
