// The real build script under a stand-in recompiler: translation, compilation with gcc
// or tcc, the export check and the atomic publication at the cache path.
#include <cstdlib>

#include "fixture.h"

namespace {

using bm_test::BiosModuleTest;

// Runs the real build script and headers from the built toolchain, with only the translation step
// replaced, so a test decides what C the compiler is given.
class BiosModuleScriptTest : public BiosModuleTest {
protected:
    // The built toolchain with the given builder program in place of the recompiler.
    void make_script_toolchain(const std::string& builder) {
        const std::string built = VT_BUILT_TOOLCHAIN;
        mkdir(toolchain.c_str(), 0755);
        mkdir((toolchain + "/python").c_str(), 0755);
        mkdir((toolchain + "/python/bin").c_str(), 0755);
        symlink("/usr/bin/python3", (toolchain + "/python/bin/python3").c_str());
        copy(built + "/bios_module_build.py", toolchain + "/bios_module_build.py", 0644);
        symlink((built + "/include").c_str(), (toolchain + "/include").c_str());
        // The text is run as a program of its own, so it must begin with an interpreter line and
        // needs the execute permission set next.
        dir.write("overlay_toolchain/morvelant-bios", builder);
        chmod((toolchain + "/morvelant-bios").c_str(), 0755);
    }
    static std::string fake_recompiler() {
        return "#!/usr/bin/python3\n" + vt_test::read_file(std::string(VT_TEST_DATA_DIR) + "/fake_recompiler.py");
    }
};

TEST_F(BiosModuleScriptTest, BuildsAndPublishesWithEitherCompiler) {
    for (const bool with_tcc : {false, true}) {
        SCOPED_TRACE(with_tcc ? "tcc" : "gcc");
        std::system(("rm -rf '" + toolchain + "' '" + dir.path() + "/cache'").c_str());
        // The second pass must not meet the backend registered by the first.
        bios_backend_reset();
        bios_module_reset();
        progress.seen.clear();
        make_script_toolchain(fake_recompiler());
        const char* old = std::getenv("PATH");
        // Copied before PATH is changed, since setenv may invalidate the pointer from getenv.
        const std::string saved = old ? old : "";
        if (with_tcc) {
            mkdir((toolchain + "/tcc").c_str(), 0755);
            symlink("/usr/bin/tcc", (toolchain + "/tcc/tcc").c_str());
            // This folder is never created, so no gcc is found and the choice falls to the tcc
            // inside the toolchain. Python is still found, through the toolchain's own link.
            setenv("PATH", (dir.path() + "/nothing").c_str(), 1);
            bios_module_reset();
        }
        char error[512] = "";
        testing::internal::CaptureStdout();
        const bios_backend* b = build_bios_module(image.c_str(), dir.path().c_str(), 1, error, sizeof error);
        const std::string out = testing::internal::GetCapturedStdout();
        // Restored before the ASSERT, so a failed build does not leave the later tests with a
        // useless PATH.
        setenv("PATH", saved.c_str(), 1);
        bios_module_reset();
        ASSERT_NE(b, nullptr) << error << "\n" << out;
        EXPECT_STREQ(b->descriptor->image_id, "TESTBIOS");
        EXPECT_NE(out.find(with_tcc ? "with tcc" : "with gcc"), std::string::npos);
        // Negative fractions belong to lines that only show text, such as compiler notes, and are
        // dropped. The rest must come in exactly this order: 0.02 first, then the dump, emit,
        // compile, self-check and published steps.
        std::vector<double> fractions;
        for (const auto& [fraction, text] : progress.seen)
            if (fraction >= 0) fractions.push_back(fraction);
        EXPECT_EQ(fractions, (std::vector<double>{0.02, 0.05, 0.15, 0.3, 0.9, 1.0})) << out;
        struct stat st {};
        ASSERT_EQ(stat(cache_path().c_str(), &st), 0);
        // The mask keeps the permission bits. Write permission for group or others would make the
        // loader refuse the file.
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        // Nothing but the module is left in its folder.
        const std::string folder = cache_path().substr(0, cache_path().rfind('/'));
        EXPECT_EQ(vt_test::names_in(folder), std::set<std::string>{"TESTBIOS_75660AAC.so"});
    }
}

TEST_F(BiosModuleScriptTest, FailuresOfTheStepsEndTheBuild) {
    const struct {
        const char* name;
        // The shell builders look for the output file by keeping the previous argument in o. With
        // the arguments "x -o out.c", the third pass has o set to "-o" and a set to "out.c", and
        // writes its line there.
        std::string builder;
        // The script's exit status tells the steps apart: 2 when the translation fails, 3 when the
        // compiler does. The last row gets past the script, because an array of nulls compiles and
        // has the expected name, and is refused only on loading.
        const char* reason;
        int published;
    } cases[] = {
        {"translation fails", "#!/bin/sh\nexit 1\n", "bios_module_build.py exited 2 (see log above)", 0},
        {"C that does not compile", "#!/bin/sh\nfor a; do o=$p; p=$a; [ \"$o\" = -o ] && echo 'syntax error' > $a; done; exit 0\n",
         "bios_module_build.py exited 3 (see log above)", 0},
        {"an empty backend record", "#!/bin/sh\nfor a; do o=$p; p=$a; [ \"$o\" = -o ] && echo 'const void* psx_bios_module_impl_backend[9];' > $a; done; exit 0\n",
         "freshly built module rejected: module descriptor incomplete", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a library from another row could be found in the cache and change both the
        // result and the published check.
        std::system(("rm -rf '" + toolchain + "' '" + dir.path() + "/cache'").c_str());
        make_script_toolchain(c.builder);
        char error[512] = "";
        testing::internal::CaptureStdout();
        EXPECT_EQ(build_bios_module(image.c_str(), dir.path().c_str(), 1, error, sizeof error), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(error, c.reason) << out;
        // Only a library that compiled is published (the loader then refuses this one).
        EXPECT_EQ(bios_module_cached(image.c_str(), dir.path().c_str()), c.published);
    }
}

}  // namespace
