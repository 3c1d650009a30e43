// A plugin built into a test copy of the game program: its hook group counts each entry
// of the guest function at VT_TEST_HOOK_PC (hexadecimal) into the named counter
// "test.hook_entries", and a package installed before start-up names it, so that start-up
// resolves and arms it as any package's. The game program itself has no such plugin, nor
// a title netplay profile.
#include <cstdint>
#include <cstdlib>

#include "mods/hook_registry.h"
#include "mods/mod_counters.h"
#include "mods/mod_runtime.h"
#include "mods/title_netplay.h"
#include "../support/plan_packages.h"

namespace {

constexpr const char* kGroup = "test.entry-counter";

void count_entry(cpu_state*, uint32_t) { mod_counter_add("test.hook_entries", 1); }
void activated() { mod_counter_add("test.activations", 1); }

struct TestPlugin {
    TestPlugin() {
        const char* pc = std::getenv("VT_TEST_HOOK_PC");
        if (!pc || !register_pc_hook(kGroup, uint32_t(std::strtoul(pc, nullptr, 16)), count_entry)) return;
        set_hook_group_activation(kGroup, activated);
        vt_test::install_plugin_package("test-package", "entry-counter", kGroup);
        // With VT_TEST_TITLE_PROFILE the group is also a title netplay profile's simulation.
        if (std::getenv("VT_TEST_TITLE_PROFILE")) mod_title_netplay_register(&kProfile);
    }
    static constexpr TitleNetplayProfile kProfile{kGroup,  "test.title", 1,       1,       0,       0b011,
                                                  nullptr, nullptr,      0,       nullptr, nullptr, nullptr,
                                                  nullptr, nullptr,      nullptr, nullptr};
};
const TestPlugin plugin;

}  // namespace
