// The committed plan's guarded patches: main_exe writes at the game's entry point and
// after a state restore, disc writes and overlays laid over sectors as they are read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bus/mem.h"
#include "devices/disc/disc_services.h"
#include "mods/mod_boot.h"
#include "mods/mod_patches.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
using mods_test::ModsTest;

constexpr uint32_t kEntry = 0x80010000u;
// Lies 0x100 bytes past the entry point. The tests put the guarded bytes here.
constexpr uint32_t kWord = 0x80010100u;

// `guard` holds the bytes expected at the address and `replacement` those to put there. Package
// and feature stay unset, as the messages tested here name the plan's fingerprint.
ModPlanWrite write(ModPatchTarget target, uint64_t address, ModBytes guard, ModBytes replacement) {
    ModPlanWrite w;
    w.target = target;
    w.address = address;
    w.guard = std::move(guard);
    w.replacement = std::move(replacement);
    return w;
}

class Patches : public ModsTest {
protected:
    vt_test::TempDir mods;
    void SetUp() override {
        ModsTest::SetUp();
        std::string error;
        ASSERT_TRUE(mod_runtime_boot(mods.path(), "SLUS-00001", kEntry, {}, &error)) << error;
    }
    // Goes through the checked commit. The overlays carry no expected digest, so no stock image is
    // needed. A failed ASSERT leaves just this helper, not the test that called it.
    void commit(std::vector<ModPlanWrite> writes, std::vector<ModPlanOverlay> overlays = {}) {
        ModResolution plan;
        plan.ok = true;
        plan.fingerprint = "fp";
        plan.writes = std::move(writes);
        plan.overlays = std::move(overlays);
        std::string error;
        ASSERT_TRUE(mod_commit_resolution(std::move(plan), false, false, &error)) << error;
    }
    static void put(uint32_t address, const ModBytes& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) mem_host_write8(address + uint32_t(i), bytes[i]);
    }
    static ModBytes get(uint32_t address, size_t n) {
        ModBytes out;
        for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(mem_read8(address + uint32_t(i))));
        return out;
    }
    // stdout and stderr of one call.
    template <typename F>
    static std::pair<std::string, std::string> lines(F&& f) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Both captures must start before the call and be fetched after it. The pair is stdout
        // first, then stderr.
        f();
        std::string err = testing::internal::GetCapturedStderr();
        return {testing::internal::GetCapturedStdout(), err};
    }
};

TEST_F(Patches, TheEntryWritesBehindTheirGuardsOnce) {
    put(kWord, {1, 2, 3, 4});
    commit({write(ModPatchTarget::main_exe, kWord, {1, 2, 3, 4}, {9, 8, 7, 6})});
    auto [out, err] = lines([] { apply_mod_plan(nullptr, 0x80001234u); });
    EXPECT_EQ(get(kWord, 4), (ModBytes{1, 2, 3, 4})) << "not the entry";
    // The physical form 0x00010000 counts as the entry point too.
    std::tie(out, err) = lines([] { apply_mod_plan(nullptr, kEntry & 0x1FFFFFFFu); });
    EXPECT_EQ(out, "morvelant: applied mod plan fp\n");
    EXPECT_EQ(get(kWord, 4), (ModBytes{9, 8, 7, 6}));
    // Puts the stock bytes back so that the guard would pass again. Their staying unchanged shows
    // that the second arrival at the entry does nothing.
    put(kWord, {1, 2, 3, 4});
    std::tie(out, err) = lines([] { apply_mod_plan(nullptr, kEntry); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(get(kWord, 4), (ModBytes{1, 2, 3, 4})) << "decided once";
}

TEST_F(Patches, AFailedGuardWritesNothingAndNamesItsByte) {
    put(kWord, {1, 2, 0, 4});
    put(kWord + 8, {5});
    // The write with the good guard comes first. If guards were checked one write at a time, the 6
    // would already be in RAM when the second guard fails at byte 2, where 3 is expected and 0
    // found.
    commit({write(ModPatchTarget::main_exe, kWord + 8, {5}, {6}),
            write(ModPatchTarget::main_exe, kWord, {1, 2, 3, 4}, {9, 8, 7, 6})});
    const auto [out, err] = lines([] { apply_mod_plan(nullptr, kEntry); });
    EXPECT_EQ(err, "morvelant: mod plan fp rejected at 0x80010102 (expected-byte guard failed; booting unmodified)\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(get(kWord, 4), (ModBytes{1, 2, 0, 4}));
    EXPECT_EQ(get(kWord + 8, 1), (ModBytes{5}));
}

TEST_F(Patches, APlanOfDiscWritesOnlyIsAppliedAtTheEntry) {
    // Nothing in this plan touches RAM, and the disc write's guard is not checked at the entry, so
    // the plan still reports itself as applied.
    commit({write(ModPatchTarget::disc_user, 2048 * 3, {0}, {1})});
    EXPECT_EQ(lines([] { apply_mod_plan(nullptr, kEntry); }).first, "morvelant: applied mod plan fp\n");
}

TEST_F(Patches, ARestoreWritesAgainOrChecksAStateFromBeforeTheEntry) {
    struct Case {
        const char* what;
        bool entered;       // the entry point was reached before the restore
        ModBytes restored;  // the bytes the loaded state holds
        ModBytes after;
        const char* out;
        // After the entry the plan was already accepted, so even zeroed bytes are overwritten.
        // Before it, a byte may hold its stock or its replacement value: in {9, 8, 3, 6} the third
        // is stock and the others are written. The 5 in {1, 2, 5, 4} is neither, so the plan is
        // rejected at offset 2.
        const char* err;
    } cases[] = {
        {"after the entry: written again unchecked", true, {0, 0, 0, 0}, {9, 8, 7, 6},
         "morvelant: reapplied mod plan fp after savestate restore\n", ""},
        {"before the entry, stock bytes", false, {1, 2, 3, 4}, {9, 8, 7, 6},
         "morvelant: reapplied mod plan fp after savestate restore\n", ""},
        {"before the entry, written bytes", false, {9, 8, 3, 6}, {9, 8, 7, 6},
         "morvelant: reapplied mod plan fp after savestate restore\n", ""},
        {"before the entry, other bytes", false, {1, 2, 5, 4}, {1, 2, 5, 4}, "",
         "morvelant: mod plan fp rejected after savestate restore at 0x80010102 (expected-byte guard failed)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest calls SetUp once per test, but the decision made at the entry lasts until a reset.
        // Every case therefore resets and boots again by hand.
        mods_test::reset_machine();
        SetUp();
        put(kWord, {1, 2, 3, 4});
        commit({write(ModPatchTarget::main_exe, kWord, {1, 2, 3, 4}, {9, 8, 7, 6})});
        if (c.entered) lines([] { apply_mod_plan(nullptr, kEntry); });
        // Stands in for loading a state: RAM is replaced, then the restore step runs.
        put(kWord, c.restored);
        const auto [out, err] = lines([] { mod_reapply_after_restore(); });
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(get(kWord, 4), c.after);
    }
}

TEST_F(Patches, APlanRejectedAtTheEntryStaysRejectedAfterARestore) {
    put(kWord, {1, 2, 0, 4});
    commit({write(ModPatchTarget::main_exe, kWord, {1, 2, 3, 4}, {9, 8, 7, 6})});
    lines([] { apply_mod_plan(nullptr, kEntry); });
    // The guard would pass now, but the rejection at the entry is final. The restore writes
    // nothing and prints nothing.
    put(kWord, {1, 2, 3, 4});
    const auto [out, err] = lines([] { mod_reapply_after_restore(); });
    EXPECT_EQ(out + err, "");
    EXPECT_EQ(get(kWord, 4), (ModBytes{1, 2, 3, 4}));
}

// A raw Mode 2 sector of one byte value, Form 2 when asked.
std::vector<uint8_t> sector(uint8_t fill, bool form2 = false) {
    std::vector<uint8_t> s(2352, fill);
    // Byte 15 of a raw sector is the mode, after 12 sync bytes and a 3-byte address.
    s[15] = 2;
    // Byte 18 is the submode in the subheader, where bit 0x20 marks Form 2.
    s[18] = form2 ? 0x20 : 0x00;
    return s;
}

TEST_F(Patches, RawReadsTakeRawWritesAndUserWritesOnlyOnForm1) {
    const uint32_t lba = 20;
    ModPlanOverlay raw_overlay;
    raw_overlay.target = ModPatchTarget::disc_raw;
    raw_overlay.offset = uint64_t(lba) * 2352 + 2300;
    raw_overlay.payload = {0xAB, 0xAB};
    // User byte 10 is raw byte 24 + 10 = 34 of the sector. The last write covers raw bytes 2350 to
    // 2353 and so runs past the sector's end. The expected sector keeps its 0x11 there, so such a
    // write is not applied, not even in part.
    commit({write(ModPatchTarget::disc_raw, uint64_t(lba) * 2352 + 100, {0x11}, {0x22}),
            write(ModPatchTarget::disc_user, uint64_t(lba) * 2048 + 10, {0x11, 0x11}, {0x33, 0x44}),
            write(ModPatchTarget::disc_raw, uint64_t(lba) * 2352 + 2350, {0x11, 0x11, 0x11, 0x11}, {0, 0, 0, 0})},
           {raw_overlay});
    mod_enable_disc_patches();
    for (bool form2 : {false, true}) {
        SCOPED_TRACE(form2 ? "form 2" : "form 1");
        std::vector<uint8_t> s = sector(0x11, form2);
        // The second argument tells how the buffer was read: 1 for a raw sector of 2352 bytes, 0
        // for its 2048 bytes of user data.
        mod_disc_patch_sector(lba, 1, s.data(), s.size());
        std::vector<uint8_t> want = sector(0x11, form2);
        want[100] = 0x22;
        want[2300] = want[2301] = 0xAB;
        // A Form 2 sector has a different layout for its data, so user writes are left out while
        // raw writes and overlays still apply.
        if (!form2) want[24 + 10] = 0x33, want[24 + 11] = 0x44;
        EXPECT_EQ(s, want);
    }
    // A user read has no header, so the same write lands at index 10 without the 24.
    std::vector<uint8_t> user(2048, 0x11);
    mod_disc_patch_sector(lba, 0, user.data(), user.size());
    EXPECT_EQ(user[10], 0x33);
    EXPECT_EQ(user[11], 0x44);
}

TEST_F(Patches, AfterADiscGuardFailsEverySectorIsTheImages) {
    // In sector 5 the raw guard matches and the user guard, 0x99 against 0x11, fails. Sector 6 has
    // a good guard, yet it must stay unpatched once the plan has been rejected.
    commit({write(ModPatchTarget::disc_raw, 5 * 2352 + 40, {0x11}, {0x22}),
            write(ModPatchTarget::disc_user, 5 * 2048 + 10, {0x99}, {0x22}),
            write(ModPatchTarget::disc_raw, 6 * 2352 + 40, {0x11}, {0x22})});
    mod_enable_disc_patches();
    std::vector<uint8_t> s = sector(0x11);
    const std::string err = lines([&] { mod_disc_patch_sector(5, 1, s.data(), s.size()); }).second;
    EXPECT_EQ(err, "morvelant: disc mod plan fp rejected at LBA 5+10 (expected-byte guard failed; disc overlay disabled)\n");
    EXPECT_EQ(s, sector(0x11)) << "the raw write made before the user guard failed is undone";
    s = sector(0x11);
    mod_disc_patch_sector(6, 1, s.data(), s.size());
    EXPECT_EQ(s, sector(0x11));
}

TEST_F(Patches, NothingIsPatchedBeforeTheDiscIsMounted) {
    commit({write(ModPatchTarget::disc_raw, 2 * 2352 + 40, {0x11}, {0x22})});
    std::vector<uint8_t> s = sector(0x11);
    // The guard would match, but mod_enable_disc_patches has not been called, so the committed
    // write has no effect yet.
    mod_disc_patch_sector(2, 1, s.data(), s.size());
    EXPECT_EQ(s, sector(0x11));
}

TEST_F(Patches, AnAppendedSectorGetsItsHeader) {
    // A raw sector without its 16 bytes of sync and header: 8 subheader bytes, zeroed below, then
    // 2048 of user data and 280 more.
    std::vector<uint8_t> data(2336, 0x5A);
    for (int i = 0; i < 8; ++i) data[size_t(i)] = 0;
    ModRuntimeState& s = mod_runtime_state();
    // One sector at LBA 0. The range holds a bare pointer into `data`, which stays owned by this
    // test.
    s.appended_ranges.push_back({0, 1, data.data()});
    s.appended_track_start = 1;
    mod_enable_disc_patches();
    std::vector<uint8_t> raw(2352, 0xEE);
    ASSERT_EQ(mod_disc_read_sector(0, 1, raw.data(), raw.size()), 1);
    // The sync pattern: 00, ten times FF, 00. It is built during the read, as `data` doesn't
    // contain it.
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(raw[1], 0xFF);
    EXPECT_EQ(raw[10], 0xFF);
    EXPECT_EQ(raw[11], 0x00);
    // The address as minute, second and frame. LBA 0 lies 150 frames into the disc, which at 75 a
    // second is 00:02:00.
    EXPECT_EQ(raw[12], 0x00);
    EXPECT_EQ(raw[13], 0x02);
    EXPECT_EQ(raw[14], 0x00);
    EXPECT_EQ(raw[15], 2);
    // Raw byte 24 is data[8]: 16 header bytes and 8 subheader bytes come before the user data.
    EXPECT_EQ(raw[24], 0x5A);
    std::vector<uint8_t> user(2048, 0);
    ASSERT_EQ(mod_disc_read_sector(0, 0, user.data(), user.size()), 1);
    EXPECT_EQ(user, std::vector<uint8_t>(2048, 0x5A));
    // LBA 1 is past the one-sector range, so the read answers 0 for a sector it doesn't have.
    EXPECT_EQ(mod_disc_read_sector(1, 0, user.data(), user.size()), 0);
    EXPECT_EQ(mod_disc_clamp_end(0), 1u);
    EXPECT_EQ(mod_disc_extra_start(), 1u);
    // The range points into the local `data`, so it has to go before that vector is destroyed.
    s.appended_ranges.clear();
}

}  // namespace
