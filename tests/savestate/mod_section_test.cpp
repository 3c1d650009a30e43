// A mod save-state section through the real blob: a long-demo slot round trip carries it
// in section 22 of a version 10 blob and hands its bytes back; a file whose sections the
// running build does not have (the section unregistered, or registered where the file
// was saved without it) is refused with the machine unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../guest/demo/demo.h"
#include "blob_edit.h"
#include "mods/mod_runtime.h"
#include "mods/state_sections.h"
#include "state/savestate.h"
#include "state/savestate_blob.h"
#include "temp_dir.h"
#include "trip.h"
#include "plan_packages.h"

using namespace state_test;

namespace {

constexpr const char* kPackage = "test-mod";
std::vector<uint8_t> kept(16), loaded;

uint32_t size16() { return 16; }
int write_kept(uint8_t* b, uint32_t n) {
    std::memcpy(b, kept.data(), n);
    return 1;
}
int sixteen(const uint8_t*, uint32_t n) { return n == 16; }
void load(const uint8_t* p, uint32_t n) { loaded.assign(p, p + n); }

const ModStateSectionOps kSection{1, size16, write_kept, sixteen, load, nullptr, 0};

// The package in the committed plan, its section registered or not.
void mod_in_plan(bool registered) {
    mod_state_registry_clear();
    if (registered) {
        ASSERT_TRUE(mod_state_section_register(kPackage, &kSection));
    }
    MorvelantV4::ModResolution plan;
    plan.ok = true;
    plan.packages = vt_test::plan_packages({kPackage});
    MorvelantV4::mod_commit_plan(plan);
}

class ModSection : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < kept.size(); ++i) kept[i] = uint8_t(0xA0 + i);
        loaded.clear();
    }
    void TearDown() override {
        mod_state_registry_clear();
        MorvelantV4::mod_runtime_reset();
    }
};

bool demo_running() { return demo_word(DEMO_MAGIC_OFF) == DEMO_MAGIC && demo_word(DEMO_FRAMES_OFF) >= 5; }

TEST_F(ModSection, ASlotRoundTripCarriesTheSectionInAVersion10Blob) {
    mod_in_plan(true);
    vt_test::TempDir dir;
    TripPlan plan;
    plan.when = demo_running;
    plan.folder = dir.path();
    plan.frames = 10;
    cpu_state cpu{};
    const TripEnd saved = run_saving(plan, cpu);
    const Blob blob = parse(saved.start);
    EXPECT_EQ(blob.header[1], SAVESTATE_VERSION_PROVIDER);
    ASSERT_FALSE(blob.records.empty());
    EXPECT_EQ(blob.records.back().id, 22u) << "the provider blob comes last";
    const std::vector<uint8_t> msnp = payload(blob.records.back());
    ASSERT_GE(msnp.size(), 16u);
    EXPECT_EQ(std::memcmp(msnp.data(), "MSNP", 4), 0);
    const std::vector<uint8_t> saved_bytes = kept;
    std::fill(kept.begin(), kept.end(), 0);
    const TripEnd back = run_loading(plan, cpu);
    EXPECT_EQ(back.state, saved.state);
    EXPECT_EQ(loaded, saved_bytes) << "the section's bytes, applied after the devices";
}

// The blob saved with the section in place (or not), then loaded where it is not (or is).
void expect_refused(bool registered_at_save) {
    cpu_state cpu{};
    vt_test::TempDir dir;
    mod_in_plan(registered_at_save);
    reset_machine(cpu);
    cpu.pc = 0x80010000;
    const std::vector<uint8_t> file = file_blob(cpu, dir.path() + "/slot.pst");
    EXPECT_EQ(parse(file).header[1], registered_at_save ? SAVESTATE_VERSION_PROVIDER : SAVESTATE_VERSION);
    mod_in_plan(!registered_at_save);
    reset_machine(cpu);
    cpu.pc = 0x80010000;
    const Snapshot before = snapshot();
    const std::vector<uint8_t> blob_before = capture(cpu);
    EXPECT_EQ(savestate_load_blob(file.data(), file.size(), kBios, kEntry, &cpu, savestate_valid_resume_pc, 1), 0);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(capture(cpu) == blob_before) << "machine unchanged";
    EXPECT_TRUE(loaded.empty());
}

TEST_F(ModSection, AFileWithTheSectionIsRefusedWhereItIsUnregistered) { expect_refused(true); }

TEST_F(ModSection, AVersion9FileIsRefusedWhereTheSectionIsRegistered) { expect_refused(false); }

}  // namespace
