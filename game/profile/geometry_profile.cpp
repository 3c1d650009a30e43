/*
 * Tells precise geometry at which instructions the game reads, stores and copies projected screen
 * positions. The C entry hands the real PGXP lists to register_profile, which clears them, notes
 * the disc serial and adds the sites only when the game layer is awake. The lists are reached
 * through function pointers, so the same steps run on whatever lists the caller gives. The first
 * refused registration ends the run of steps with 0.
 */
#include "game/profile/geometry_profile.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "game/glue/wake.h"

namespace {

// Each site is registered with its instruction word, so the two must change together. The register
// number is inside the word: bits 11 to 15 of 0x480A7000 are 14, which is kSxy2.
constexpr uint32_t kMfc2Word = 0x480A7000u;  // mfc2 t2, $14 (SXY2)
constexpr uint32_t kStoreWord = 0xACAA0004u;  // sw t2, 4(a1)
constexpr uint32_t kSxy2 = 14;

constexpr uint32_t kMfc2Sites[] = {0x8004633Cu, 0x8004795Cu};
constexpr uint32_t kRamStores[] = {0x8004641Cu, 0x800464BCu, 0x80046524u, 0x80046540u, 0x80046594u, 0x800465D8u};
// The refusal messages for this site spell the address out, so they must change with it.
constexpr uint32_t kScratchSite = 0x80047A0Cu;

// A load and the later store of the same register. In the first row 0x8D0C0004 is lw t4, 4(t0) and
// 0xAF2C0008 is sw t4, 8(t9); reg is 12, the number of t4 in both words.
struct CopyRoute {
    uint32_t load_pc, load_word, store_pc, store_word, reg;
};
// Rows come in fours, storing at offsets 0x08, 0x14, 0x2C and 0x20. The third row's store lies one
// instruction after the fourth's, so the store addresses do not rise in row order.
constexpr CopyRoute kCopyRoutes[] = {
    {0x80046C4C, 0x8D0C0004, 0x80046D04, 0xAF2C0008, 12}, {0x80046C50, 0x8D2D0004, 0x80046D08, 0xAF2D0014, 13},
    {0x80046C54, 0x8D4E0004, 0x80046D10, 0xAF2E002C, 14}, {0x80046C60, 0x8D6F0004, 0x80046D0C, 0xAF2F0020, 15},
    {0x80047A80, 0x8CA80084, 0x80047A90, 0xAF280008, 8},  {0x80047A84, 0x8CA900A4, 0x80047A94, 0xAF290014, 9},
    {0x80047A88, 0x8CAA00C4, 0x80047A9C, 0xAF2A002C, 10}, {0x80047A8C, 0x8CAB00BC, 0x80047A98, 0xAF2B0020, 11},
    {0x80047B40, 0x8CA800A4, 0x80047B50, 0xAF280008, 8},  {0x80047B44, 0x8CA9008C, 0x80047B54, 0xAF290014, 9},
    {0x80047B48, 0x8CAA00AC, 0x80047B5C, 0xAF2A002C, 10}, {0x80047B4C, 0x8CAB00C4, 0x80047B58, 0xAF2B0020, 11},
    {0x80047C00, 0x8CA800C4, 0x80047C10, 0xAF280008, 8},  {0x80047C04, 0x8CA900AC, 0x80047C14, 0xAF290014, 9},
    {0x80047C08, 0x8CAA0094, 0x80047C1C, 0xAF2A002C, 10}, {0x80047C0C, 0x8CAB00B4, 0x80047C18, 0xAF2B0020, 11},
    {0x80047CC4, 0x8CA800BC, 0x80047CD4, 0xAF280008, 8},  {0x80047CC8, 0x8CA900C4, 0x80047CD8, 0xAF290014, 9},
    {0x80047CCC, 0x8CAA00B4, 0x80047CE0, 0xAF2A002C, 10}, {0x80047CD0, 0x8CAB009C, 0x80047CDC, 0xAF2B0020, 11},
    {0x80047D6C, 0x8CA80084, 0x80047D7C, 0xAF280008, 8},  {0x80047D70, 0x8CA9008C, 0x80047D80, 0xAF290014, 9},
    {0x80047D74, 0x8CAA0094, 0x80047D88, 0xAF2A002C, 10}, {0x80047D78, 0x8CAB009C, 0x80047D84, 0xAF2B0020, 11},
};

// Returns 0 so that a caller can report and fail in one statement. A format may use none, one or
// both values, as fprintf ignores surplus arguments.
int refused(const char* format, uint32_t a = 0, uint32_t b = 0) {
    std::fprintf(stderr, format, a, b);
    return 0;
}

}  // namespace

namespace vantorque::profile {

// The entries are matched by position to SiteLists. add_mfc2 and add_ram_store have the same type,
// so swapping them would still compile.
const SiteLists& precise_geometry_lists() {
    static const SiteLists lists{pgxp_clear_sites,           pgxp_set_rederive_callback, pgxp_add_mfc2_capture,
                                 pgxp_add_ram_store,          pgxp_add_scratch_store_route, pgxp_set_store_guard_band,
                                 pgxp_add_copy_route};
    return lists;
}

int register_profile(const char* serial, size_t length, const SiteLists& lists) {
    // Clearing comes before the disc is looked at, so a disc without a profile keeps no sites or
    // check from an earlier one.
    lists.clear();
    lists.set_check(nullptr);
    const std::string_view id = serial ? std::string_view(serial, length) : std::string_view();
    vantorque::wake::note_disc_serial(id);
    if (!vantorque::wake::awake()) return 1;
    lists.set_check(vantorque_geometry_projection_check);
    for (uint32_t pc : kMfc2Sites)
        if (!lists.add_mfc2(pc, kMfc2Word, kSxy2))
            return refused("morvelant: failed to register Vantorque SXY2 MFC2 PC 0x%08X\n", pc);
    for (uint32_t pc : kRamStores)
        if (!lists.add_ram_store(pc, kStoreWord, kSxy2))
            return refused("morvelant: failed to register Vantorque SXY2 store PC 0x%08X\n", pc);
    // Nine slots 8 bytes apart run from 0x1F800084 to 0x1F8000C4. The load offsets 0x84 to 0xC4 in
    // the later copy routes follow the same steps.
    if (!lists.add_scratch_route(kScratchSite, kStoreWord, kSxy2, 0x1F800084u, 8, 9))
        return refused("morvelant: failed to register Vantorque scratchpad SXY2 store route 0x80047A0C\n");
    // Names the same address and word as the route just added. The limits reach 256 beyond a 320 x
    // 240 screen on each side: 320 + 256 = 576 and 240 + 256 = 496.
    if (!lists.set_guard_band(kScratchSite, kStoreWord, -256, 576, -256, 496))
        return refused("morvelant: failed to register the guard band of Vantorque's scratchpad SXY2 store route "
                       "0x80047A0C\n");
    for (const CopyRoute& r : kCopyRoutes)
        if (!lists.add_copy_route(r.load_pc, r.load_word, r.store_pc, r.store_word, r.reg))
            return refused("morvelant: failed to register Vantorque projection-copy route 0x%08X -> 0x%08X\n",
                           r.load_pc, r.store_pc);
    std::printf("morvelant: registered %zu MFC2 captures, %zu main-RAM projection stores, 1 scratchpad projection "
                "store and %zu packet-copy routes\n",
                std::size(kMfc2Sites), std::size(kRamStores), std::size(kCopyRoutes));
    return 1;
}

}  // namespace vantorque::profile

extern "C" int vantorque_register_geometry_profile(const char* serial, size_t length) {
    return vantorque::profile::register_profile(serial, length, vantorque::profile::precise_geometry_lists());
}
