// The derived disc of a legacy package: a real delta from `xdelta3 -e` decoded into the
// cache once, reused while the cache holds the promised bytes, rebuilt when it does not,
// and refused with its text when the patch, the decoder or its output is wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "files.h"
#include "mods/mod_boot.h"
#include "mods/mod_derived_disc.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Builds derived discs with the real xdelta3 and checks the cache file, the printed lines and the
// error text. The fixture writes a stock disc, the wanted image and a delta between them, boots
// the mod runtime and fills in a plan by hand that promises the patch's digest and the output's
// size and digest. Tests then change the plan, the cache, the decoder or the CUE and call build(),
// which captures standard output, because the printed lines tell a fresh build from a cache hit.
// One test takes the longer way through a manifest and the content check. The last two cover the
// CUE reader and the imports folder without the fixture.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string digest_of(const std::string& bytes) {
    uint8_t d[32];
    sha256(bytes.data(), bytes.size(), d);
    return hex_digest(d);
}

std::string digest_of_file(const fs::path& path) { return digest_of(vt_test::read_file(path.string())); }

// Sets an environment variable for one test and puts the old value back.
class EnvScope {
public:
    // A null value unsets the variable. The old text is copied before the change, since setenv may
    // invalidate what getenv returned. Only the name's pointer is kept, so the name must outlive
    // the scope; the callers pass literals.
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // had_ tells a variable that was unset from one that was set to empty text, which old_ alone
    // could not.
    ~EnvScope() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A two-file CUE whose first file holds the stock sectors (its name has a blank), the
// image the package wants and the delta between them.
class DerivedDisc : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    // As a member this holds for the whole test, so a decoder override in the caller's environment
    // cannot change the results. Tests that need an override nest their own EnvScope inside it.
    EnvScope no_decoder_override{"MORVELANT_XDELTA3", nullptr};
    fs::path root() const { return dir.path(); }
    fs::path mods() const { return root() / "mods"; }
    fs::path cue() const { return root() / "disc" / "stock.cue"; }
    fs::path stock_bin() const { return root() / "disc" / "stock one.bin"; }
    fs::path patch() const { return root() / "leg" / "disc.vcdiff"; }
    std::string stock, wanted;
    ModResolution plan;

    void SetUp() override {
        ModsTest::SetUp();
        // 20 raw sectors of 2352 bytes make 47040 bytes, in a pattern that repeats every 256.
        for (int i = 0; i < 20 * 2352; ++i) stock += char((i * 7) & 0xFF);
        wanted = stock;
        // Six bytes replace six at offset 2352 * 3 + 24 = 7080, in the fourth sector, so the
        // wanted image keeps the stock size and differs only there.
        wanted.replace(2352 * 3 + 24, 6, "DERIVE");
        write_file(stock_bin(), stock);
        write_file(root() / "disc" / "second.bin", std::string(2352, '\0'));
        write_file(cue(), "FILE \"stock one.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                          "FILE second.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
        write_file(root() / "wanted.bin", wanted);
        fs::create_directories(patch().parent_path());
        // Arguments go in as a list, so the blank in "stock one.bin" does not split the source
        // path. The delta is made against that first file alone; the second one plays no part in
        // the output.
        ASSERT_EQ(vt_test::run_tool({"xdelta3", "-e", "-f", "-s", stock_bin().string(), (root() / "wanted.bin").string(),
                                     patch().string()}),
                  0)
            << "xdelta3 is missing: scripts/setup installs it";
        std::string error;
        ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0, {}, &error)) << error;
        // The build takes its source from this field of the runtime state and not from the plan,
        // so a test can change the CUE without touching the plan.
        mod_runtime_state().disc_path = cue();
        plan.ok = true;
        // The fingerprint names the cache file. A fixed one will do here because this plan is
        // written by hand and not resolved from packages.
        plan.fingerprint = std::string(64, 'a');
        plan.derived_discs.push_back({"vcdiff", patch(), digest_of_file(patch()), int64_t(wanted.size()),
                                      digest_of(wanted), "leg"});
    }

    fs::path cached() const { return mods() / "cache" / (plan.fingerprint + ".bin"); }

    // Builds and gives what it printed on standard output.
    std::string build(bool expect_ok, fs::path* path, std::string* error) {
        // The capture ends before the expectation below, so a failure message is not swallowed
        // with the build's output. The error pointer must not be null, as that message reads it.
        testing::internal::CaptureStdout();
        const bool ok = build_derived_disc(mod_runtime_state(), plan, path, error);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, expect_ok) << *error;
        return out;
    }

    // The files the cache folder holds (none when there is no folder).
    std::set<std::string> cache_files() const {
        return fs::is_directory(mods() / "cache") ? vt_test::names_in((mods() / "cache").string())
                                                  : std::set<std::string>{};
    }
};

const std::string kBuilding = "morvelant: building derived disc for leg...\n";

TEST_F(DerivedDisc, IsBuiltOnceAndThenTakenFromTheCache) {
    fs::path path;
    std::string error;
    EXPECT_EQ(build(true, &path, &error), kBuilding + "morvelant: cached derived disc " + cached().string() + "\n");
    EXPECT_EQ(path, cached());
    EXPECT_EQ(vt_test::read_file(path.string()), wanted);
    EXPECT_EQ(cache_files(), std::set<std::string>{cached().filename().string()}) << "no temporary file stays";

    // No output at all is the evidence that the decoder was not needed: a fresh build prints the
    // building line first.
    EXPECT_EQ(build(true, &path, &error), "") << "the second build takes the cache";
    EXPECT_EQ(path, cached());
}

TEST_F(DerivedDisc, ACacheThatNoLongerHoldsThePromisedBytesIsBuiltAgain) {
    fs::path path;
    std::string error;
    // Fills the cache, so that each case below damages a file that was good. The replaced byte at
    // offset 100 was 700 & 0xFF = 0xBC, so 0x01 is a real change that leaves the size alone; the
    // other two cases give 47039 and 47041 bytes.
    build(true, &path, &error);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte changed", std::string(wanted).replace(100, 1, "\x01")},
        {"one byte short", wanted.substr(1)},
        {"one byte more", wanted + "x"},
    };
    for (const auto& c : cases) {
        write_file(cached(), c.bytes);
        // Only the start is compared, because a successful build prints the cached line after it.
        EXPECT_EQ(build(true, &path, &error).substr(0, kBuilding.size()), kBuilding) << c.what;
        EXPECT_EQ(vt_test::read_file(cached().string()), wanted) << c.what;
    }
}

TEST_F(DerivedDisc, WithoutADerivedDiscThereIsNoPath) {
    plan.derived_discs.clear();
    // Starts filled so that the test can see the build empty it; success with an empty path means
    // there is no derived disc to mount.
    fs::path path = "left over";
    std::string error;
    EXPECT_EQ(build(true, &path, &error), "");
    EXPECT_TRUE(path.empty());
}

TEST_F(DerivedDisc, EachFaultHasItsTextAndLeavesNoFile) {
    const fs::path failing = root() / "failing";
    write_file(failing, "#!/bin/sh\nexit 3\n");
    // A file written through a stream has no execute bit, so without this the script would fail to
    // start instead of failing with code 3.
    chmod(failing.c_str(), 0755);
    const fs::path killed = root() / "killed";
    // The shell kills itself with signal 9, which is reported in the shell's manner as 128 + 9 =
    // 137.
    write_file(killed, "#!/bin/sh\nkill -9 $$\n");
    chmod(killed.c_str(), 0755);
    const fs::path plain = root() / "plain";  // not executable
    write_file(plain, "#!/bin/sh\nexit 0\n");
    // Without an execute bit the start itself fails with EACCES, which is the system error 13 in
    // the expected text.
    chmod(plain.c_str(), 0644);
    const fs::path no_file = root() / "disc" / "nofile.cue";
    write_file(no_file, "REM nothing\n");
    const std::string missing = (root() / "none" / "xdelta3").string();
    const struct {
        const char* what;
        std::string decoder;  // MORVELANT_XDELTA3; empty: the system's
        // Left null where the decoder alone is at fault. The changes edit the fixture's plan in
        // place, which is why the loop saves and restores it.
        std::function<void(ModResolution&)> change;
        std::string error;
    } cases[] = {
        {"the patch's digest", "", [](ModResolution& p) { p.derived_discs[0].patch_sha256 = std::string(64, '0'); },
         "leg: derived-disc patch checksum failed"},
        {"the output's size", "", [](ModResolution& p) { p.derived_discs[0].output_size += 1; },
         "leg: derived disc has the wrong output size"},
        {"the output's digest", "", [](ModResolution& p) { p.derived_discs[0].output_sha256 = std::string(64, 'f'); },
         "leg: derived disc checksum failed"},
        {"no decoder", missing, nullptr, "this mod needs the trusted xdelta3 decoder, but it is missing: " + missing},
        {"a failing decoder", failing.string(), nullptr, "trusted xdelta3 decoder failed with exit code 3"},
        {"a killed decoder", killed.string(), nullptr, "trusted xdelta3 decoder failed with exit code 137"},
        {"a decoder that cannot start", plain.string(), nullptr, "cannot start trusted xdelta3 decoder (system error 13)"},
        {"a CUE without a file", "", [&](ModResolution&) { mod_runtime_state().disc_path = no_file; },
         "disc CUE has no source file: " + no_file.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ModResolution saved = plan;
        if (c.change) c.change(plan);
        // An empty entry unsets the variable, because setting it to empty text is a case of its
        // own, tested further down. The scope ends with the round, so no decoder carries over to
        // the next case.
        EnvScope decoder("MORVELANT_XDELTA3", c.decoder.empty() ? nullptr : c.decoder.c_str());
        fs::path path = "left over";
        std::string error;
        const std::string out = build(false, &path, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(path.empty());
        EXPECT_EQ(out.find("cached derived disc"), std::string::npos) << out;
        // The size and digest faults show up only after the decoder has written its output, so
        // this covers the temporary file as well as the final one.
        EXPECT_TRUE(cache_files().empty());
        plan = saved;
        // One case points the state at another CUE, and the saved plan does not hold that path.
        mod_runtime_state().disc_path = cue();
    }
}

// A decoder in the data folder that notes its arguments and hands them to the system's.
TEST_F(DerivedDisc, AnEmptyOverrideFindsTheDecoderInTheDataFolder) {
    const fs::path log = root() / "args.txt";
    // The data folder is the parent of the mods folder, here the test's root.
    const fs::path own = mods().parent_path() / "xdelta3";
    // Each argument goes on a line of its own, so a path split at its blank would show as two
    // lines. The absolute path in exec keeps the script from calling itself.
    write_file(own, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() +
                        "'\nexec /usr/bin/xdelta3 \"$@\"\n");
    chmod(own.c_str(), 0755);
    EnvScope empty("MORVELANT_XDELTA3", "");
    EXPECT_EQ(mod_xdelta3_path(mods()), own);
    fs::path path;
    std::string error;
    build(true, &path, &error);
    // One argument each, the blank kept inside the source's; the first FILE is the source.
    const fs::path temporary = mods() / "cache" / (plan.fingerprint + ".tmp." + std::to_string(getpid()));
    EXPECT_EQ(vt_test::read_file(log.string()),
              "-f\n-n\n-d\n-s\n" + stock_bin().string() + "\n" + patch().string() + "\n" + temporary.string() + "\n");
    EXPECT_EQ(vt_test::read_file(path.string()), wanted);
}

// The whole road: the package's manifest names the delta, the content check commits the
// plan and start-up mounts the cache file; a plan whose disc fails keeps the earlier one.
TEST_F(DerivedDisc, ALegacyPackagesDiscIsWhatTheCommittedPlanMounts) {
    const fs::path package = mods() / "installed" / "leg" / "1.0.0";
    fs::create_directories(package);
    fs::copy_file(patch(), package / "disc.vcdiff");
    // Ends just before output_sha256, so the two manifests written below differ in that value
    // alone.
    const std::string head = "format_version = 11\nid = \"leg\"\nversion = \"1.0.0\"\nname = \"Legacy\"\n"
                             "[[target]]\ngame_id = \"SLUS-00001\"\n[[derived_disc]]\nkind = \"vcdiff\"\n"
                             "patch = \"disc.vcdiff\"\npatch_sha256 = \"" +
                             digest_of_file(patch()) + "\"\noutput_size = " + std::to_string(wanted.size()) + "\n";
    write_file(package / "manifest.toml", head + "output_sha256 = \"" + digest_of(wanted) + "\"\n");
    write_file(mods() / "state.toml", "format_version = 2\n\n[[package]]\nid = \"leg\"\nenabled = true\n");
    std::string error;
    // The fixture's boot ran before this package existed, so the runtime is booted again to pick
    // it up.
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0, {}, &error)) << error;
    testing::internal::CaptureStdout();
    const bool ok = mod_check_selected_content(cue(), &error, true);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << error;
    // Here the plan is resolved from the manifest, so its fingerprint has to be read back; the
    // fixture's fixed one does not apply.
    const std::string fingerprint = mod_runtime_state().committed_plan.fingerprint;
    const fs::path cache = mods() / "cache" / (fingerprint + ".bin");
    EXPECT_EQ(mod_derived_disc_path(), cache);
    EXPECT_NE(out.find(kBuilding), std::string::npos) << out;
    EXPECT_EQ(vt_test::read_file(cache.string()), wanted);

    // Another output digest makes another plan, whose build fails.
    write_file(package / "manifest.toml", head + "output_sha256 = \"" + std::string(64, 'e') + "\"\n");
    // The manager must read the edited manifest again before the check can resolve a new plan. The
    // patch still decodes to the same bytes, so only the digest comparison fails.
    ASSERT_TRUE(mod_runtime_state().manager.rescan(&error)) << error;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mod_check_selected_content(cue(), &error, true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "leg: derived disc checksum failed");
    // The failed build comes before any commit, so both the plan and the mounted path stay those
    // of the first check.
    EXPECT_EQ(mod_runtime_state().committed_plan.fingerprint, fingerprint);
    EXPECT_EQ(mod_derived_disc_path(), cache);
}

TEST(ModCueSourceFile, TheFirstFileOfACueElseTheImageItself) {
    vt_test::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "d";
    const struct {
        const char* what;
        const char* name;
        const char* text;  // null: no such file
        std::string result;
        std::string error;
    } cases[] = {
        {"a BIN is its own source", "a.bin", "", (folder / "a.bin").string(), ""},
        {"quoted, with a blank", "q.cue", "FILE \"x y.bin\" BINARY\n", (folder / "x y.bin").string(), ""},
        {"unquoted after tabs, lower case", "u.CUE", "\t file z.bin BINARY\n", (folder / "z.bin").string(), ""},
        {"the first of two", "two.cue", "REM\nFILE one.bin BINARY\nFILE two.bin BINARY\n", (folder / "one.bin").string(),
         ""},
        {"normalised", "n.cue", "FILE \"../e/f.bin\" BINARY\n", (fs::path(dir.path()) / "e" / "f.bin").string(), ""},
        {"a quote left open is skipped", "o.cue", "FILE \"open.bin BINARY\nFILE w.bin BINARY\n",
         (folder / "w.bin").string(), ""},
        {"no FILE line", "none.cue", "TRACK 01 MODE2/2352\n", "", "disc CUE has no source file: " + (folder / "none.cue").string()},
        {"no such CUE", "gone.cue", nullptr, "", "cannot open disc CUE: " + (folder / "gone.cue").string()},
    };
    for (const auto& c : cases) {
        const fs::path image = folder / c.name;
        // Empty text still writes a file, while null writes none. The BIN files named inside the
        // CUE texts are not created, so the reader is expected to form the path without asking for
        // the file.
        if (c.text) write_file(image, c.text);
        std::string error;
        EXPECT_EQ(mod_cue_source_file(image, &error).string(), c.result) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// XDG_DATA_HOME is used as it is, HOME gets .local/share added, and TMPDIR counts only when both
// are unset. The first row sets all three to show which one wins.
TEST(ModImportsDir, TheUserDataFolderElseTheTemporaryOne) {
    const struct {
        const char* xdg;
        const char* home;
        const char* tmp;
        const char* folder;
    } cases[] = {
        {"/data", "/home/p", "/t", "/data/morvelant/imports"},
        {nullptr, "/home/p", "/t", "/home/p/.local/share/morvelant/imports"},
        {nullptr, nullptr, "/tmp", "/tmp/morvelant/imports"},
    };
    for (const auto& c : cases) {
        EnvScope xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home), tmp("TMPDIR", c.tmp);
        EXPECT_EQ(mod_imports_dir().string(), c.folder) << c.folder;
    }
}

}  // namespace
