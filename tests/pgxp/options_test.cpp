// How the precise-geometry options are chosen from settings, switches and the plugin.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/gte/pgxp/pgxp_options.h"

namespace {

// Feeds tables of inputs to pgxp_resolve_options, reads a real environment variable through
// pgxp_env_switch and takes a plugin request out of its store. The resolver gets all it needs in
// one struct, while the other two tests touch process-wide state: one unsets its variable at the
// end, the other clears the request before it starts.
struct Case {
    const char* name;
    pgxp_option_inputs in;
    pgxp_options out;
};

// The switches for perspective and CPU mode stay at -1, meaning unset, so no case overrides them
// from the environment.
pgxp_option_inputs inputs(uint8_t geometry, int8_t env_geometry, int8_t env_culling, uint8_t plugin,
                          uint8_t plugin_culling, uint8_t mod_only = 0, uint8_t netplay = 0) {
    pgxp_option_inputs in{};
    in.settings.geometry_correction = geometry;
    in.settings.mod_only = mod_only;
    in.netplay = netplay;
    in.env_geometry = env_geometry;
    in.env_perspective = -1;
    in.env_cpu_mode = -1;
    in.env_culling = env_culling;
    in.plugin = plugin;
    in.plugin_culling = plugin_culling;
    return in;
}

TEST(PgxpOptions, Resolution) {
    const Case cases[] = {
        {"the setting alone", inputs(1, -1, -1, 0, 0), {1, 0, 0, 0}},
        {"the switch at 0 beats the plugin", inputs(0, 0, -1, 1, 0), {0, 1, 0, 0}},
        {"culling asked with geometry correction off", inputs(0, -1, 1, 0, 0), {0, 0, 0, 0}},
        {"mod-only ignores the setting", inputs(1, -1, -1, 0, 0, 1), {0, 0, 0, 0}},
        {"the plugin's culling", inputs(0, -1, -1, 1, 1), {1, 1, 0, 1}},
        {"netplay keeps culling off", inputs(1, -1, 1, 1, 1, 0, 1), {1, 1, 0, 0}},
    };
    // Switches work one by one: in the second case geometry's switch at 0 turns off geometry
    // correction alone, and the plugin still turns perspective on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pgxp_options o = pgxp_resolve_options(&c.in);
        EXPECT_EQ(o.geometry_correction, c.out.geometry_correction);
        EXPECT_EQ(o.perspective_texturing, c.out.perspective_texturing);
        EXPECT_EQ(o.cpu_mode, c.out.cpu_mode);
        EXPECT_EQ(o.culling, c.out.culling);
    }
}

TEST(PgxpOptions, EnvironmentSwitchValues) {
    // An empty value counts as off, not as unset. Texts such as 2 or yes are reduced to 1.
    const struct {
        const char* value;
        int expected;
    } cases[] = {{nullptr, -1}, {"", 0}, {"0", 0}, {"1", 1}, {"2", 1}, {"yes", 1}};
    for (const auto& c : cases) {
        if (c.value) setenv("PSX_PGXP_TEST_SWITCH", c.value, 1);
        else unsetenv("PSX_PGXP_TEST_SWITCH");
        EXPECT_EQ(pgxp_env_switch("PSX_PGXP_TEST_SWITCH"), c.expected) << (c.value ? c.value : "unset");
    }
    unsetenv("PSX_PGXP_TEST_SWITCH");
}

TEST(PgxpOptions, ThePluginRequestIsTakenOnce) {
    pgxp_clear_plugin_request();
    EXPECT_EQ(pgxp_plugin_request(0, 1, 1), 0);
    // Both start at 1, so a take that left them untouched would fail the sum below.
    int cpu = 1, cull = 1;
    EXPECT_EQ(pgxp_take_plugin_request(&cpu, &cull), 0);
    EXPECT_EQ(cpu + cull, 0);  // stored only with a request
    pgxp_plugin_request(1, 1, 0);
    EXPECT_EQ(pgxp_take_plugin_request(&cpu, &cull), 1);
    EXPECT_EQ(cpu, 1);
    EXPECT_EQ(cull, 0);
    EXPECT_EQ(pgxp_take_plugin_request(&cpu, &cull), 0);
}

}  // namespace
