// The "MSNP" blob of the mod save-state sections: writing, the parse rules, the
// fingerprint, readiness and the after-load hooks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mods/mod_runtime.h"
#include "mods/state_sections.h"
#include "mods_fixture.h"
#include "plan_packages.h"

namespace {

using namespace mods_test;

// Drives the section registry with one set of fake callbacks whose fixed four-byte payload makes
// every size and byte predictable. blob() and fnv() build the expected format and hash by hand, so
// a change of layout in the tested code shows up as a mismatch. Data goes from the write callback
// into a blob, through validation, and back through the load callback into a buffer. The callbacks
// get no context argument, so that buffer and the readiness answer are globals, which the fixture
// resets before each test.
std::vector<uint8_t> loaded;
int ready_answer = 1;

uint32_t four() { return 4; }
int write_abcd(uint8_t* b, uint32_t n) {
    // n must be the 4 that four() reports: the literal holds only five bytes, its terminator
    // included.
    std::memcpy(b, "abcd", n);
    return 1;
}
int accept(const uint8_t*, uint32_t size) { return size == 4; }
// assign replaces what an earlier section left, so after two sections load only the last payload
// remains. An empty vector means that no payload has come through.
void keep(const uint8_t* p, uint32_t n) { loaded.assign(p, p + n); }
int ready() { return ready_answer; }

const ModStateSectionOps kOps{1, four, write_abcd, accept, keep, nullptr, 0};

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The header is four words (magic, 1, entry count, 0); each entry is three words (1, name length,
// payload size 4), the name without a terminator, and the payload. Names keep the order given,
// unsorted, so that a test can break the order.
std::vector<uint8_t> blob(std::initializer_list<std::string> names, uint32_t magic = 0x504E534D) {
    std::vector<uint8_t> b;
    put32(b, magic);
    put32(b, 1);
    put32(b, uint32_t(names.size()));
    put32(b, 0);
    for (const std::string& n : names) {
        put32(b, 1);
        put32(b, uint32_t(n.size()));
        put32(b, 4);
        b.insert(b.end(), n.begin(), n.end());
        b.insert(b.end(), {'w', 'x', 'y', 'z'});
    }
    return b;
}

uint32_t fnv(const std::vector<uint8_t>& bytes) {
    uint32_t h = 0x811C9DC5u;
    for (uint8_t c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

class StateSections : public ModsTest {
protected:
    void SetUp() override {
        ModsTest::SetUp();
        loaded.clear();
        ready_answer = 1;
    }
    // Packages a and b registered and in the plan.
    void two_sections() {
        ASSERT_TRUE(mod_state_section_register("a", &kOps));
        ASSERT_TRUE(mod_state_section_register("b", &kOps));
        // Registering alone does not make a section active: its package must also be in a
        // committed plan whose ok is true.
        MorvelantV4::ModResolution plan;
        plan.ok = true;
        plan.packages = vt_test::plan_packages({"a", "b"});
        MorvelantV4::mod_commit_plan(plan);
    }
};

TEST_F(StateSections, NothingRegisteredWritesNoBlob) {
    // Both start with junk values, so the checks prove that a write with nothing to save clears
    // them and still reports success.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t size = 9;
    EXPECT_EQ(mod_state_sections_write(&out, &size), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(mod_state_sections_fingerprint(), 0u);
    EXPECT_EQ(mod_state_sections_ready(), 1);
    EXPECT_EQ(mod_state_sections_write(nullptr, &size), 0);
}

TEST_F(StateSections, TheFingerprintOfOneSection) {
    ASSERT_TRUE(mod_state_section_register("a", &kOps));
    MorvelantV4::ModResolution plan;
    plan.ok = true;
    plan.packages = vt_test::plan_packages({"a"});
    MorvelantV4::mod_commit_plan(plan);
    // The hash runs over the name, a zero byte and the version 1 as a little-endian word.
    EXPECT_EQ(mod_state_sections_fingerprint(), fnv({0x61, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(mod_state_sections_fingerprint_matches(fnv({0x61, 0x00, 0x01, 0x00, 0x00, 0x00})), 1);
    MorvelantV4::mod_runtime_state().committed_plan.ok = false;
    EXPECT_EQ(mod_state_sections_fingerprint(), 0u) << "an inactive section does not count";
}

TEST_F(StateSections, AnOptionalSectionMatchesEitherWay) {
    ModStateSectionOps optional = kOps;
    optional.optional = 1;
    ASSERT_TRUE(mod_state_section_register("opt", &optional));
    EXPECT_EQ(mod_state_sections_fingerprint(), 0u) << "no optional one selected";
    // The fingerprint as it would be with opt selected. While opt is registered but not selected,
    // both this and 0 match, but a value that fits neither case is refused.
    const uint32_t with = fnv({'o', 'p', 't', 0, 1, 0, 0, 0});
    EXPECT_EQ(mod_state_sections_fingerprint_matches(with), 1);
    EXPECT_EQ(mod_state_sections_fingerprint_matches(0), 1);
    EXPECT_EQ(mod_state_sections_fingerprint_matches(with + 1), 0);
}

TEST_F(StateSections, WrittenBlobsRoundTripThroughTheirOwners) {
    two_sections();
    const std::vector<uint8_t> written = written_sections();
    EXPECT_EQ(written.size(), 16u + 2 * (12 + 1 + 4));
    EXPECT_EQ(std::memcmp(written.data(), "MSNP", 4), 0);
    ASSERT_EQ(mod_state_sections_validate(written.data(), written.size()), 1);
    mod_state_sections_apply(written.data(), written.size());
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), "abcd");
    ready_answer = 0;
    ModStateSectionOps waiting = kOps;
    waiting.ready = ready;
    // b is taken out first so that the name can be registered again, now with a ready callback.
    // One section answering 0 holds back the whole write.
    ASSERT_TRUE(mod_state_section_unregister("b"));
    ASSERT_TRUE(mod_state_section_register("b", &waiting));
    EXPECT_EQ(mod_state_sections_ready(), 0);
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(mod_state_sections_write(&out, &size), 0) << "a section not ready";
}

TEST_F(StateSections, ParseRulesRefuseBeforeAnythingLoads) {
    two_sections();
    std::vector<uint8_t> sixteen = blob({});
    sixteen[8] = 1;  // count 1, no entry
    std::vector<uint8_t> trailing = blob({"a", "b"});
    trailing.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"descending names", blob({"b", "a"})},
                 {"16 bytes of count 1", sixteen},
                 {"a wrong magic", blob({"a", "b"}, 0x504E534E)},
                 {"an active section missing", blob({"a"})},
                 {"an unregistered name", blob({"a", "b", "c"})},
                 {"bytes after the last entry", trailing}};
    for (const auto& c : cases) {
        EXPECT_EQ(mod_state_sections_validate(c.bytes.data(), c.bytes.size()), 0) << c.what;
        // Apply is called although validation refused the blob: it must check for itself and load
        // nothing, not even good entries ahead of the bad one.
        mod_state_sections_apply(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(loaded.empty()) << c.what;
    }
    // The same builder passes with sorted names and both active sections, so each refusal above
    // comes from what its row changes.
    const std::vector<uint8_t> good = blob({"a", "b"});
    EXPECT_EQ(mod_state_sections_validate(good.data(), good.size()), 1);
}

TEST_F(StateSections, BootHooksRunOncePerCallbackForActivePackages) {
    static int runs = 0;
    static size_t seen = 0;
    const mod_boot_state_hook hook = [](const uint8_t*, size_t n) {
        ++runs;
        seen = n;
    };
    two_sections();
    ASSERT_TRUE(mod_state_boot_hook_register("a", hook));
    ASSERT_TRUE(mod_state_boot_hook_register("b", hook));
    // Adds 100, so a run for a package outside the plan can be told from a second run of the
    // shared hook.
    ASSERT_TRUE(mod_state_boot_hook_register("not-in-plan", [](const uint8_t*, size_t) { runs += 100; }));
    const uint8_t state[3] = {1, 2, 3};
    mod_state_boot_hooks(state, 3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, 3u);
    mod_state_boot_hooks(nullptr, 3);
    mod_state_boot_hooks(state, 0);
    EXPECT_EQ(runs, 1);
}

}  // namespace
