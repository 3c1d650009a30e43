// Shared helpers for the projection tests: a GTE whose rotation is the identity (so a
// vertex's X, Y and Z become IR1, IR2 and SZ3 with sf set), and a clean start for every
// module state these tests touch.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "devices/gte/gte_project.h"
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gte_fixture.h"

namespace projection_test {

using namespace gte_test;

constexpr uint32_t kRtps = 0x00080001;  // sf = 1
constexpr uint32_t kRtpt = 0x00080030;
constexpr uint32_t kNclip = 0x06;

inline cpu_state projection_cpu(uint32_t h, int32_t ofx = 160 << 16, int32_t ofy = 120 << 16) {
    cpu_state cpu = fresh_cpu();
    apply(cpu, {C(GTE_RT11RT12, pair(0x1000, 0)), C(GTE_RT13RT21, 0), C(GTE_RT22RT23, pair(0x1000, 0)),
                C(GTE_RT31RT32, 0), C(GTE_RT33, 0x1000), C(GTE_H, h), C(GTE_OFX, s32(ofx)), C(GTE_OFY, s32(ofy))});
    return cpu;
}

inline void set_vertex(cpu_state& cpu, int n, int32_t x, int32_t y, int32_t z) {
    gte_mtc2(&cpu, uint32_t(2 * n), pair(x, y));
    gte_mtc2(&cpu, uint32_t(2 * n + 1), s32(z));
}

inline void rtps(cpu_state& cpu, int32_t x, int32_t y, int32_t z) {
    set_vertex(cpu, 0, x, y, z);
    gte_execute(&cpu, kRtps);
}

inline int32_t sx2(const cpu_state& cpu) { return int16_t(gte_mfc2(&cpu, GTE_SXY2)); }
inline int32_t sy2(const cpu_state& cpu) { return int16_t(gte_mfc2(&cpu, GTE_SXY2) >> 16); }

inline const precise_vertex& screen_record(uint32_t index) { return *pgxp_screen_record(index); }

// Every module state back to its start, and no neighbour services.
class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        gte_projection_reset();
        gte_set_services(nullptr);
        gte_view_ring_reset(0);
        pgxp_screen_shadow_reset();
        pgxp_mem_enable(0);
        pgxp_mem_counters_reset();
    }
};

}  // namespace projection_test
