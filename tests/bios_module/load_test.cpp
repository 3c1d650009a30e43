// Loading one module library: every refusal, and the loaded backend in the registry.
#include <dlfcn.h>

#include "core/dispatch/mod_sites.h"
#include "fixture.h"

namespace {

using bm_test::BiosModuleTest;

// One way a module can be refused. Only the beginning of the reason is given, because a reason may
// end in a value that depends on the build, as the host's codegen hash does.
struct LoadCase {
    const char* name;
    const char* fixture;  // null: no file at all
    mode_t mode;
    const char* reason;   // the start of the refusal
};

// The last two rows offer the same library that loads elsewhere in these tests, so the permission
// bits alone must cause the refusal: 0775 adds group write (020), 0757 adds write for others
// (002).
const LoadCase load_cases[] = {
    {"missing file", nullptr, 0755, "module file missing"},
    {"exports missing", BIOS_FIXTURE_no_backend_export, 0755, "not a BIOS module (exports missing)"},
    {"ABI tag", BIOS_FIXTURE_abi3, 0755, "ABI tag 00000003 != host 00000002"},
    {"codegen hash", BIOS_FIXTURE_hash, 0755, "codegen hash 12345678 != host "},
    {"init refusal", BIOS_FIXTURE_refuse, 0755, "module init refused the callback tables"},
    {"incomplete descriptor", BIOS_FIXTURE_no_enter, 0755, "module descriptor incomplete"},
    // Code that someone else may change is not run.
    {"group-writable file", BIOS_FIXTURE_good, 0775, "module file not safe to load"},
    {"world-writable file", BIOS_FIXTURE_good, 0757, "module file not safe to load"},
};

TEST_F(BiosModuleTest, EveryRefusalLeavesTheRegistryAlone) {
    for (const LoadCase& c : load_cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a file named after it, so the check for a library still in memory cannot
        // be answered by one from an earlier row.
        const std::string path = c.fixture ? fixture_copy(c.fixture, std::string(c.name) + ".so", c.mode)
                                           : dir.path() + "/absent.so";
        // Filled beforehand, so a loader that returns null without writing a reason fails the
        // check of the text.
        char error[256] = "unchanged";
        EXPECT_EQ(bios_module_load(path.c_str(), error, sizeof error), nullptr);
        // rfind with position 0 tests a prefix: it gives 0 when the reason starts the text and
        // npos otherwise.
        EXPECT_EQ(std::string(error).rfind(c.reason, 0), 0u) << error;
        EXPECT_EQ(bios_backend_current(), bios_interp_backend());
        // A refused library is unloaded again.
        if (c.fixture) {
            // RTLD_NOLOAD loads nothing and gives a handle only when the library is already in the
            // process, so null shows that the refusal kept no reference to it.
            EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        }
    }
}

TEST_F(BiosModuleTest, NotALibraryGivesTheLoadersReason) {
    const std::string path = dir.write("text.so", "not a library");
    // Without write permission for group and others, whatever the umask was, the file gets past
    // the permission check and the refusal has to come from dlopen itself.
    chmod(path.c_str(), 0644);
    char error[256];
    EXPECT_EQ(bios_module_load(path.c_str(), error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error).rfind("dlopen failed (", 0), 0u) << error;
}

TEST_F(BiosModuleTest, ASymlinkIsNotLoadedThroughItsTarget) {
    // The target is the good library with mode 0755, so the link is the only thing left to refuse.
    const std::string target = fixture_copy(BIOS_FIXTURE_good, "good.so");
    const std::string link = dir.path() + "/link.so";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    char error[256];
    EXPECT_EQ(bios_module_load(link.c_str(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "module file not safe to load (owner or write permission)");
}

TEST_F(BiosModuleTest, ReasonsAreCutToTheCallersBuffer) {
    // Eight bytes hold seven characters and the terminator, so "module file missing" is cut to
    // "module ".
    char error[8];
    EXPECT_EQ(bios_module_load((dir.path() + "/absent.so").c_str(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "module ");
}

TEST_F(BiosModuleTest, AVerifiedModuleIsRegisteredAndLogged) {
    const std::string path = fixture_copy(BIOS_FIXTURE_good, "good.so");
    char error[256] = "";
    testing::internal::CaptureStdout();
    const bios_backend* b = bios_module_load(path.c_str(), error, sizeof error);
    // The capture ends before the first ASSERT, which would otherwise leave the test with stdout
    // still redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(b, nullptr) << error;
    EXPECT_EQ(out, "psx_bios_module: loaded " + path + " (TESTBIOS, CRC 75660AAC)\n");
    EXPECT_EQ(b->descriptor->crc32, BIOS_TEST_CRC);
    // Registered after the built-in and interpreted backends; selecting it runs its code.
    EXPECT_EQ(bios_backend_register(b), 1);
    ASSERT_EQ(bios_backend_select(b), 1);
    // A second handle on the copy the loader already holds, so module_entered reads the counter of
    // the very library that the backend runs. The dlclose at the end gives back this reference
    // only.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto entered = reinterpret_cast<int (*)()>(dlsym(lib, "module_entered"));
    // Compared with its value just before the call, so entries counted earlier do not matter.
    const int before = entered();
    bios_backend_enter(nullptr, 0xBFC00000u);
    EXPECT_EQ(entered(), before + 1);
    dlclose(lib);
}

TEST_F(BiosModuleTest, AFullRegistryRefusesTheModule) {
    // Registration is given the addresses of these, and TearDown resets the registry only after
    // the test body has ended, so they need static storage.
    static const bios_descriptor unready = {};
    static bios_backend fillers[BIOS_BACKEND_MAX];
    bios_backend_seed();
    // As many fillers as the registry has places are offered, so it ends up full however many
    // places seeding took. Surplus registrations may fail, and their result is not looked at.
    for (bios_backend& f : fillers) {
        f = bios_backend{};
        f.descriptor = &unready;
        bios_backend_register(&f);
    }
    const std::string path = fixture_copy(BIOS_FIXTURE_good, "good.so");
    char error[256];
    EXPECT_EQ(bios_module_load(path.c_str(), error, sizeof error), nullptr);
    EXPECT_STREQ(error, "backend registry full");
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(BiosModuleTables, HostTableCarriesItsSizeAndTheRuntimesEntries) {
    const void* const* host = bios_module_host_table();
    // Slot 0 holds a number in place of a pointer, the size of the table, so it is read back as an
    // integer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(host[0]), BIOS_MODULE_HOST_TABLE_SIZE);
    // Slots 14, 15, 19 and 21 are left out, so this test says nothing about them.
    for (int slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 20, 22, 23})
        EXPECT_NE(host[slot], nullptr) << slot;
    // The address itself must match: a module has to reach the runtime's own variable through the
    // slot, not a copy of its value.
    EXPECT_EQ(host[18], &current_func);
    EXPECT_EQ(host[22], &mod_counts.dispatch);  // the mod dispatch hooks' armed count
    const void* const* services = bios_module_service_table();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(services[0]), BIOS_MODULE_SERVICE_SLOTS * 8u);
}

}  // namespace
