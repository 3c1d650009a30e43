// Profiles, the builder's progress lines, and how the toolchain is found.
#include <cstdlib>

#include "fixture.h"

namespace {

using bm_test::BiosModuleTest;

// A label needs an exact pair. The row with size 524287 and the row with CRC 0x37157332 each miss
// the first entry by one in a single field, and both must give no label.
TEST(BiosModuleProfiles, LabelsNeedTheCrcAndTheSize) {
    // The extra profile is global and this test has no fixture to clear it. It must be unset here,
    // or the row with BIOS_TEST_CRC could find a label, and unset again at the end for the tests
    // that follow.
    bios_profile_set_extra(nullptr);
    const struct {
        uint32_t crc, size;
        const char* label;
    } cases[] = {
        {0x37157331u, 524288u, "SCPH-1001"}, {0xFF3EEB8Cu, 524288u, "SCPH-5500"},
        {0x8D8CB7E4u, 524288u, "SCPH-5501"}, {0xD786F0B9u, 524288u, "SCPH-5552"},
        {0x37157331u, 524287u, nullptr},     {0x37157332u, 524288u, nullptr},
        {BIOS_TEST_CRC, 524288u, nullptr},
    };
    for (const auto& c : cases) {
        const char* label = bios_profile_label(c.crc, c.size);
        EXPECT_STREQ(label ? label : "(none)", c.label ? c.label : "(none)") << std::hex << c.crc;
    }
    bios_profile_set_extra(&bm_test::test_profile);
    EXPECT_STREQ(bios_profile_label(BIOS_TEST_CRC, 524288u), "Test BIOS");
    bios_profile_set_extra(nullptr);
}

// A known prefix sets the fraction and may replace the text. Other output is passed on with
// fraction -1, meaning text without a new position, and some lines are not shown at all.
TEST(BiosModuleProgress, LinePrefixesGiveFractionAndText) {
    const struct {
        const char* line;
        int shown;
        double fraction;
        const char* text;
    } cases[] = {
        {"dump: 524288 bytes\r\n", 1, 0.05, "dump: 524288 bytes"},
        {"   emit: 12 functions", 1, 0.15, "Recompiling your BIOS image\u2026"},
        {"compile: gcc", 1, 0.3, "Compiling the BIOS backend (this is the long step)\u2026"},
        {"self-check: ok", 1, 0.9, "Checking the built backend\u2026"},
        {"PSX_BIOS_MODULE_PUBLISHED /x.so", 1, 1.0, "BIOS backend ready."},
        {"gcc: note\n", 1, -1, "gcc: note"},
        {"", 0, 0, ""},
        {"    ", 0, 0, ""},
        {"skipped opcode 0x2F at 0x1000", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        double fraction = 0;
        char text[200] = "";
        ASSERT_EQ(bios_module_progress_line(c.line, &fraction, text, sizeof text), c.shown);
        // For a line that is not shown, fraction and text are not part of what is checked.
        if (!c.shown) continue;
        EXPECT_EQ(fraction, c.fraction);
        EXPECT_STREQ(text, c.text);
    }
    // The buffer has room for 299 characters, yet 199 of the 400 come back, so this limit is the
    // function's own and not the caller's.
    char text[300];
    double fraction;
    const std::string long_line(400, 'z');
    ASSERT_EQ(bios_module_progress_line(long_line.c_str(), &fraction, text, sizeof text), 1);
    EXPECT_EQ(std::string(text), std::string(199, 'z'));
}

// PATH as a test sets it, restored afterwards.
class PathScope {
public:
    // The old value is copied into a string because setenv may invalidate what getenv returned.
    // Each change of PATH is followed by bios_module_reset, so nothing remembered from the old
    // value can decide the next lookup.
    explicit PathScope(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", path.c_str(), 1);
        bios_module_reset();
    }
    // Also runs when a continue or a failed ASSERT leaves the loop body early, so no row passes
    // its PATH on to the next.
    ~PathScope() {
        setenv("PATH", old_.c_str(), 1);
        bios_module_reset();
    }

private:
    std::string old_;
};

TEST_F(BiosModuleTest, ToolchainResolution) {
    const std::string bin = dir.path() + "/bin", named = dir.path() + "/my-gcc";
    mkdir(bin.c_str(), 0755);
    dir.write("bin/cc", "");
    chmod((bin + "/cc").c_str(), 0755);
    dir.write("my-gcc", "");
    // An empty folder as PATH hides the compilers of the machine that runs the tests.
    const std::string nothing = dir.path() + "/empty";
    mkdir(nothing.c_str(), 0755);
    const struct {
        const char* name;
        std::string path;
        const char* compiler_txt;  // null: no file
        bool tcc;
        bool resolves;
        std::vector<std::string> tail;  // the builder's last arguments
    } cases[] = {
        {"cc on PATH", "/nowhere:" + bin, nullptr, false, true, {"--compiler", "gcc"}},
        {"compiler.txt", nothing, "my-gcc  \r\nsecond line", false, true, {"--compiler", "gcc", "--gcc", named}},
        {"compiler.txt naming a missing file", nothing, "missing-gcc", false, false, {}},
        {"tcc alone", nothing, nullptr, true, true, {"--compiler", "tcc", "--tcc", toolchain + "/tcc/tcc"}},
        {"gcc before tcc", bin, nullptr, true, true, {"--compiler", "gcc"}},
        {"no compiler", nothing, nullptr, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A module cached by an earlier row would be loaded without a build, and the old argument
        // log would add its run to the count below.
        std::system(("rm -rf '" + toolchain + "' '" + dir.path() + "/cache'").c_str());
        make_toolchain(std::string("copy ") + BIOS_FIXTURE_good);
        // The folder's path is known only at run time, so the row's text is a marker here. For
        // "my-gcc" the file gets the full path followed by two spaces, CR LF and a second line,
        // and the builder must receive the bare path.
        if (c.compiler_txt)
            dir.write("overlay_toolchain/compiler.txt",
                      std::string(c.compiler_txt) == "my-gcc  \r\nsecond line" ? named + "  \r\nsecond line"
                                                                              : dir.path() + "/" + c.compiler_txt);
        if (c.tcc) {
            mkdir((toolchain + "/tcc").c_str(), 0755);
            dir.write("overlay_toolchain/tcc/tcc", "");
        }
        PathScope scope(c.path);
        EXPECT_EQ(bios_module_can_build(dir.path().c_str()), c.resolves ? 1 : 0);
        // Clears the state again after bios_module_can_build, so the build has to find the
        // toolchain by itself.
        bios_backend_reset();
        bios_module_reset();
        testing::internal::CaptureStdout();
        char error[256] = "";
        const bios_backend* b = build_bios_module(image.c_str(), dir.path().c_str(), 1, error, sizeof error);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(b != nullptr, c.resolves) << error;
        // Without a compiler there is no build whose arguments could be compared.
        if (!c.resolves) continue;
        const auto runs = builder_runs();
        ASSERT_EQ(runs.size(), 1u);
        // Guards the next line, where end() minus the tail's length would otherwise point before
        // the first argument.
        ASSERT_GE(runs[0].size(), c.tail.size());
        // Only the end is compared, so the arguments before it are free to change. For "tcc alone"
        // these are the last four.
        EXPECT_EQ(std::vector<std::string>(runs[0].end() - c.tail.size(), runs[0].end()), c.tail);
    }
}

TEST_F(BiosModuleTest, ToolchainNeedsScriptBuilderAndPython) {
    for (const char* part : {"bios_module_build.py", "morvelant-bios", "python/bin/python3"}) {
        SCOPED_TRACE(part);
        std::system(("rm -rf '" + toolchain + "'").c_str());
        make_toolchain("exit 0");
        // The complete folder must pass first, so that a 0 further down can only come from the
        // part removed.
        ASSERT_EQ(bios_module_can_build(dir.path().c_str()), 1);
        // For python3 this removes the link in the test's folder, not the interpreter it points
        // to.
        std::remove((toolchain + "/" + part).c_str());
        // Without Python in the folder, the one on PATH serves.
        const int expected = std::string(part) == "python/bin/python3" ? 1 : 0;
        // There is no bios_module_reset between the two calls, so the answer must follow the
        // folder as it is now.
        EXPECT_EQ(bios_module_can_build(dir.path().c_str()), expected);
    }
}

}  // namespace
