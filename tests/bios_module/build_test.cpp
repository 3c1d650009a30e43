// The backend for an image: refusals before any build, the builder's outcomes, and
// the cache across runs.
#include "fixture.h"

namespace {

using bm_test::BiosModuleTest;

struct Outcome {
    const bios_backend* backend = nullptr;
    std::string error, out;
};

Outcome build(const std::string& image, const std::string& root, int allowed) {
    Outcome o;
    char error[512] = "";
    // The log goes to standard output, so it is captured around the call. The error buffer starts
    // empty, which lets a success show up as an empty string.
    testing::internal::CaptureStdout();
    o.backend = build_bios_module(image.c_str(), root.c_str(), allowed, error, sizeof error);
    o.out = testing::internal::GetCapturedStdout();
    o.error = error;
    return o;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(BiosModuleTest, ImagesThatNoProfileNamesStartNoBuilder) {
    // This toolchain is present and would exit cleanly, so an empty list of runs means the image
    // itself was refused.
    make_toolchain("exit 0");
    // The size is the one profiles expect, so only the checksum can rule this image out.
    std::string other(BIOS_PROFILE_IMAGE_SIZE, '\0');
    other[100] = 1;
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"no file", dir.path() + "/absent.bin", "cannot read the BIOS file"},
        {"empty file", dir.write("empty.bin", ""), "cannot read the BIOS file"},
        {"9 MiB", dir.write("big.bin", std::string(9u << 20, '\0')), "cannot read the BIOS file"},
        {"a folder", dir.path(), "cannot read the BIOS file"},
        {"unknown CRC", dir.write("other.bin", other), "no shipped profile matches this image (size/CRC)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = build(c.path, dir.path(), 1);
        EXPECT_EQ(o.backend, nullptr);
        EXPECT_EQ(o.error, c.reason);
    }
    EXPECT_TRUE(builder_runs().empty());
}

TEST_F(BiosModuleTest, BuilderOutcomes) {
    const struct {
        const char* name;
        std::string mode;
        const char* reason;  // empty: the module is built and loaded
    } cases[] = {
        {"builder fails", "exit 3", "bios_module_build.py exited 3 (see log above)"},
        {"success without a module", "none", "builder reported success but wrote no module"},
        {"fresh module refused", std::string("copy ") + BIOS_FIXTURE_abi3,
         "freshly built module rejected: ABI tag 00000003 != host 00000002"},
        {"built", std::string("copy ") + BIOS_FIXTURE_good, ""},
    };
    // Made once, since each case only switches the mode; the recorded runs therefore add up to
    // four by the end.
    make_toolchain("exit 0");
    // The successful case has to come last: once its backend is registered, later calls return it
    // without starting the builder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_mode(c.mode);
        progress.seen.clear();
        const Outcome o = build(image, dir.path(), 1);
        EXPECT_EQ(o.error, c.reason);
        EXPECT_EQ(o.backend != nullptr, !*c.reason);
        // The log: the announcement, the command line, the builder's own output (both
        // of its streams) as it came.
        EXPECT_TRUE(contains(o.out, "psx_bios_module: building TESTBIOS backend from " + image +
                                        " with gcc (one-time; this can take a while)\n"));
        EXPECT_TRUE(contains(o.out, "psx_bios_module: \"" + toolchain + "/python/bin/python3\" \"" + toolchain +
                                        "/bios_module_build.py\" --dump \"" + image + "\""));
        EXPECT_TRUE(contains(o.out, "dump: read the image\n"));
        EXPECT_TRUE(contains(o.out, "a note on the error stream\n"));
        ASSERT_GE(progress.seen.size(), 5u);
        // The first report comes before any builder output; the second carries the builder's first
        // line as its text.
        EXPECT_EQ(progress.seen[0], std::make_pair(0.02, std::string("Starting the BIOS build\u2026")));
        EXPECT_EQ(progress.seen[1], std::make_pair(0.05, std::string("dump: read the image")));
        EXPECT_EQ(progress.seen[2].first, 0.15);
        EXPECT_EQ(progress.seen[3].first, 0.3);
        EXPECT_EQ(progress.seen[4].first, 0.9);
    }
    // Outside the loop, so this looks only at the last case, the one that succeeds.
    EXPECT_EQ(progress.seen.back(), std::make_pair(1.0, std::string("BIOS backend ready.")));
    // Built once; the registered backend answers at once from then on.
    EXPECT_EQ(builder_runs().size(), 4u);
    const Outcome again = build(image, dir.path(), 1);
    EXPECT_NE(again.backend, nullptr);
    // No output at all: the registered backend is returned before the cache or the builder is
    // touched.
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(builder_runs().size(), 4u);
}

TEST_F(BiosModuleTest, TheBuilderGetsTheArgumentsItNeeds) {
    make_toolchain(std::string("copy ") + BIOS_FIXTURE_good);
    ASSERT_NE(build(image, dir.path(), 1).backend, nullptr);
    const auto runs = builder_runs();
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> expected = {
        "--dump", image, "--toolchain", toolchain, "--stem", "TESTBIOS", "--out", cache_path(),
        "--flavor", "0", "--arch-abi", "linux-x64", "--compiler", "gcc"};
    // Compares the whole list, so a missing, extra or reordered argument fails.
    EXPECT_EQ(runs[0], expected);
    EXPECT_TRUE(contains(cache_path(), "/cache/bios/linux-x64/bm2_"));
}

TEST_F(BiosModuleTest, CacheAcrossRuns) {
    make_toolchain(std::string("copy ") + BIOS_FIXTURE_good);
    EXPECT_FALSE(bios_module_cached(image.c_str(), dir.path().c_str()));
    ASSERT_NE(build(image, dir.path(), 1).backend, nullptr);
    EXPECT_TRUE(bios_module_cached(image.c_str(), dir.path().c_str()));
    // A later run: the module comes from the cache, even where building is not allowed.
    bios_backend_reset();
    // Both resets are needed to imitate a new process. With the backend still registered, the next
    // call would succeed without reading the cache.
    bios_module_reset();
    // Building is forbidden here, so a backend can only have come from the cached file.
    const Outcome o = build(image, dir.path(), 0);
    ASSERT_NE(o.backend, nullptr) << o.error;
    EXPECT_EQ(o.out, "psx_bios_module: loaded " + cache_path() + " (TESTBIOS, CRC 75660AAC)\n");
    EXPECT_EQ(builder_runs().size(), 1u);
}

TEST_F(BiosModuleTest, ARejectedCachedModuleIsDeletedAndRebuilt) {
    // 0 comes first because that pass registers nothing. After a successful rebuild the registered
    // backend would answer, and the second pass would never look at the cached module.
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        make_toolchain(std::string("copy ") + BIOS_FIXTURE_good);
        // Placed again in each pass, since a rejected module is deleted.
        cache_fixture(BIOS_FIXTURE_abi3);
        const Outcome o = build(image, dir.path(), allowed);
        EXPECT_TRUE(contains(o.out, "psx_bios_module: cached module " + cache_path() +
                                        " rejected: ABI tag 00000003 != host 00000002 (rebuilding)\n"));
        if (allowed) {
            EXPECT_NE(o.backend, nullptr) << o.error;
            // One run in total, so the pass without permission started none.
            EXPECT_EQ(builder_runs().size(), 1u);
        } else {
            EXPECT_EQ(o.error, "not built yet");
            // An empty read stands for the deleted file: the rejected module goes even when no
            // rebuild may follow.
            EXPECT_TRUE(vt_test::read_file(cache_path()).empty());
        }
    }
}

TEST_F(BiosModuleTest, WithoutToolchainOrPermission) {
    const Outcome none = build(image, dir.path(), 1);
    EXPECT_EQ(none.error, "no overlay toolchain beside the executable (or no compiler)");
    // The toolchain is missing here too, yet the answer is about permission, so permission is
    // checked first.
    const Outcome refused = build(image, dir.path(), 0);
    EXPECT_EQ(refused.error, "not built yet");
    // The path length is refused before the missing toolchain is noticed.
    const Outcome long_root = build(image, dir.path() + "/" + std::string(1400, 'x'), 1);
    EXPECT_EQ(long_root.error, "cache path too long");
}

}  // namespace

namespace {

using bm_test::BiosModuleTest;

// A folder path of about `length` characters below base, made on the disk.
std::string deep_folder(const std::string& base, size_t length) {
    // Each step adds 201 characters, so the result can pass `length` by up to 200: a base of 20
    // and a length of 1100 give 1226. Names of 200 stay under Linux's limit of 255 per component.
    std::string path = base;
    // The result is ignored because the base may already exist, as the test's own folder does.
    mkdir(path.c_str(), 0755);
    while (path.size() < length) {
        path += "/" + std::string(200, 'd');
        mkdir(path.c_str(), 0755);
    }
    return path;
}

TEST_F(BiosModuleTest, ACommandLineTooLongStartsNoBuilder) {
    // Every piece fits on its own; together they pass the command line's limit.
    const std::string root = deep_folder(dir.path(), 1100);
    // The root is kept near 1100 so that the cache path is still accepted; the image path supplies
    // most of the length.
    const std::string images = deep_folder(dir.path() + "/i", 3200);
    const std::string long_image = images + "/bios.bin";
    // A copy of the known image, so its size and checksum match a profile and the request gets as
    // far as the command line.
    copy(image, long_image, 0644);
    make_toolchain(std::string("copy ") + BIOS_FIXTURE_good);
    // The toolchain is looked up under the root as overlay_toolchain; the link makes the prepared
    // one available there.
    ASSERT_EQ(symlink(toolchain.c_str(), (root + "/overlay_toolchain").c_str()), 0);
    const Outcome o = build(long_image, root, 1);
    EXPECT_EQ(o.error, "build command too long");
    EXPECT_TRUE(builder_runs().empty());
}

}  // namespace
