// A program folder of its own for each test: the tests' BIOS image, a toolchain beside
// it with the stand-in build script, and the module libraries the test build made.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/bios/bios_module.h"
#include "files.h"
#include "temp_dir.h"

namespace bm_test {

inline const bios_profile test_profile = {"TESTBIOS", "Test BIOS", BIOS_TEST_CRC, BIOS_PROFILE_IMAGE_SIZE};

struct Progress {
    std::vector<std::pair<double, std::string>> seen;
    static void note(void* user, double fraction, const char* text) {
        static_cast<Progress*>(user)->seen.emplace_back(fraction, text);
    }
};

class BiosModuleTest : public ::testing::Test {
protected:
    vt_test::TempDir dir;
    std::string image, toolchain;
    Progress progress;

    void SetUp() override {
        bios_backend_reset();
        bios_module_reset();
        bios_profile_set_extra(&test_profile);
        bios_module_set_progress(Progress::note, &progress);
        image = dir.write("bios.bin", std::string(BIOS_PROFILE_IMAGE_SIZE, '\0'));
        toolchain = dir.path() + "/overlay_toolchain";
    }
    void TearDown() override {
        bios_module_set_progress(nullptr, nullptr);
        bios_profile_set_extra(nullptr);
        bios_backend_reset();
        bios_module_reset();
    }

    // The toolchain with the stand-in script; mode is what it does (fake_build.py).
    void make_toolchain(const std::string& mode) {
        mkdir(toolchain.c_str(), 0755);
        mkdir((toolchain + "/python").c_str(), 0755);
        mkdir((toolchain + "/python/bin").c_str(), 0755);
        symlink("/usr/bin/python3", (toolchain + "/python/bin/python3").c_str());
        copy(std::string(VT_TEST_DATA_DIR) + "/fake_build.py", toolchain + "/bios_module_build.py", 0644);
        dir.write("overlay_toolchain/morvelant-bios", "");
        set_mode(mode);
    }
    void set_mode(const std::string& mode) { dir.write("overlay_toolchain/fake_mode", mode); }
    // The argument vectors the stand-in script was started with.
    std::vector<std::vector<std::string>> builder_runs() const {
        std::vector<std::vector<std::string>> runs;
        const std::string log = vt_test::read_file(toolchain + "/fake_argv.log");
        size_t start = 0;
        while (start < log.size()) {
            const size_t end = log.find('\n', start);
            std::vector<std::string> args;
            std::string line = log.substr(start, end - start), arg;
            for (char c : line) {
                if (c == '\x1f') {
                    args.push_back(arg);
                    arg.clear();
                } else {
                    arg += c;
                }
            }
            args.push_back(arg);
            runs.push_back(args);
            start = end + 1;
        }
        return runs;
    }
    std::string cache_path() const {
        char path[BIOS_MODULE_PATH_MAX + 1];
        EXPECT_TRUE(bios_module_cache_path(dir.path().c_str(), "TESTBIOS", BIOS_TEST_CRC, path, sizeof path));
        return path;
    }
    // A copy of a fixture library that belongs to this test, with the given mode.
    static void copy(const std::string& from, const std::string& to, mode_t mode) {
        const std::string bytes = vt_test::read_file(from);
        ASSERT_FALSE(bytes.empty()) << from;
        FILE* f = std::fopen(to.c_str(), "wb");
        ASSERT_NE(f, nullptr) << to;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        chmod(to.c_str(), mode);
    }
    std::string fixture_copy(const char* fixture, const std::string& name, mode_t mode = 0755) {
        const std::string to = dir.path() + "/" + name;
        copy(fixture, to, mode);
        return to;
    }
    // Places a fixture at the module's cache path.
    void cache_fixture(const char* fixture) {
        const std::string path = cache_path();
        for (size_t i = 1; i < path.size(); ++i)
            if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
        copy(fixture, path, 0755);
    }
};

}  // namespace bm_test
