// The capability cache issues glEnable and glDisable only on a real change, unless
// PSX_GL_CAP_CACHE=0 turns it off; making a context current makes it ask GL again.
// The GL entry points are swapped for counters, so no context is needed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <thread>

#include "renderer_gl/backend/gl_cap_cache.h"

namespace {

int enables = 0, disables = 0, queries = 0;
void GLAPIENTRY count_enable(GLenum) { ++enables; }
void GLAPIENTRY count_disable(GLenum) { ++disables; }
GLboolean GLAPIENTRY count_query(GLenum) {
    ++queries;
    return GL_FALSE;
}

// Runs `body` on a fresh thread (a fresh cache that reads the switch again) with GL's
// switches counted.
template <typename Body>
void on_counted_thread(const char* cache_switch, Body body) {
    if (cache_switch)
        setenv("PSX_GL_CAP_CACHE", cache_switch, 1);
    else
        unsetenv("PSX_GL_CAP_CACHE");
    const auto enable = epoxy_glEnable;
    const auto disable = epoxy_glDisable;
    const auto is_enabled = epoxy_glIsEnabled;
    epoxy_glEnable = count_enable;
    epoxy_glDisable = count_disable;
    epoxy_glIsEnabled = count_query;
    enables = disables = queries = 0;
    std::thread(body).join();
    epoxy_glEnable = enable;
    epoxy_glDisable = disable;
    epoxy_glIsEnabled = is_enabled;
    unsetenv("PSX_GL_CAP_CACHE");
}

struct CountCase {
    const char* cache_switch;
    int disables_of_two, enables_of_enable_twice, scissor_queries;
};

class CapCacheCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(CapCacheCounts, RedundantSwitchesReachGlOnlyWithoutTheCache) {
    const CountCase c = GetParam();
    on_counted_thread(c.cache_switch, [] {
        gl_cap_set(GL_BLEND, 0);
        gl_cap_set(GL_BLEND, 0);
    });
    EXPECT_EQ(disables, c.disables_of_two);
    on_counted_thread(c.cache_switch, [] {
        gl_cap_set(GL_DEPTH_TEST, 1);
        gl_cap_set(GL_DEPTH_TEST, 1);
        gl_cap_set(GL_DEPTH_TEST, 0);
    });
    EXPECT_EQ(enables, c.enables_of_enable_twice);
    EXPECT_EQ(disables, 1);
    on_counted_thread(c.cache_switch, [] {
        (void)gl_cap_is_enabled(GL_SCISSOR_TEST);
        (void)gl_cap_is_enabled(GL_SCISSOR_TEST);
        gl_cap_forget();  // what making a context current does
        (void)gl_cap_is_enabled(GL_SCISSOR_TEST);
    });
    EXPECT_EQ(queries, c.scissor_queries);
}

INSTANTIATE_TEST_SUITE_P(Switch, CapCacheCounts,
                         ::testing::Values(CountCase{nullptr, 1, 1, 2}, CountCase{"1", 1, 1, 2},
                                           CountCase{"0", 2, 2, 3}));

TEST(CapCache, UncachedCapabilitiesAlwaysReachGl) {
    on_counted_thread(nullptr, [] {
        EXPECT_EQ(gl_cap_bit(GL_SAMPLE_SHADING), 0u);
        EXPECT_EQ(gl_cap_bit(GL_CULL_FACE), 16u);
        gl_cap_set(GL_POLYGON_OFFSET_FILL, 1);
        gl_cap_set(GL_POLYGON_OFFSET_FILL, 1);
    });
    EXPECT_EQ(enables, 2);
}

}  // namespace
