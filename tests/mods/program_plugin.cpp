// A plugin built into a test copy of the game program: its hook group counts each entry
// of the guest function at VT_TEST_HOOK_PC (hexadecimal) into the named counter
// "test.hook_entries", and a package installed before start-up names it, so that start-up
// resolves and arms it as any package's. The game program itself has no such plugin, nor
// a title netplay profile. With VT_TEST_MENU_OPTION ("package,feature,option,value") an
// in-game menu provider posts that option edit once, as the player's menu does.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/menu/ingame_menu.h"
#include "host/menu/service_table.h"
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

// The four fields of VT_TEST_MENU_OPTION, split at commas.
std::string menu_fields[4];

int32_t post_menu_option(uint64_t, void*, void*, const HostServiceTable* services) {
    if (services && services->set_option)
        services->set_option(menu_fields[0].c_str(), menu_fields[1].c_str(), menu_fields[2].c_str(),
                             menu_fields[3].c_str());
    return 1;
}

const OverlayProvider kMenuProvider = {0, "test menu", 0, post_menu_option, nullptr,
                                       [](uint64_t) { return int32_t(0); }, nullptr, nullptr, nullptr};

struct TestMenu {
    TestMenu() {
        const char* text = std::getenv("VT_TEST_MENU_OPTION");
        if (!text) return;
        std::string rest = text;
        for (int i = 0; i < 3; ++i) {
            const size_t comma = rest.find(',');
            if (comma == std::string::npos) return;
            menu_fields[i] = rest.substr(0, comma);
            rest.erase(0, comma + 1);
        }
        menu_fields[3] = rest;
        host_overlay_provider_install(&kMenuProvider);
    }
};
const TestMenu menu;

}  // namespace
