// The manager's rescan: where preinstalled packages come from, and the move of the old
// "packages" folder into "installed".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "mods/packages/mod_package_manager.h"
#include "no_bypass.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Runs rescan on real folders and then checks the catalog, the scan errors and what is left on
// disk. Below the manager's directory, bundled holds the preinstalled packages, installed the
// others, and packages is the old place whose versions get moved. Tests lay out the folders first,
// then build the manager and rescan, some of them more than once to see that a new run replaces
// the earlier result. The last test puts the old catalog on a second file system and rescans in a
// child process, so that a move has to copy and the copy can fail.
class Rescan : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vt_rescan_" + std::to_string(getpid()));
    fs::path shm = fs::path("/dev/shm") / ("vt_rescan_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        // packages may be a link into shm. remove_all deletes the link and not its target, so shm
        // has to be removed separately.
        fs::remove_all(dir);
        std::error_code ignored;
        fs::remove_all(shm, ignored);
    }

    // Writes a small valid manifest. Callers pass a folder that ends in id/version with the same
    // two texts, or the scan would refuse the package.
    static void put(const fs::path& folder, const std::string& id, const std::string& version) {
        fs::create_directories(folder);
        std::ofstream(folder / "manifest.toml") << "format_version = 1\nid = \"" << id << "\"\nversion = \"" << version
                                                << "\"\nname = \"N\"\n[[target]]\ngame_id = \"G\"\n";
    }

    // The single line a failed migration leaves in scan_errors. It names the path below dir even
    // when packages is a link to another place.
    std::string failure_line(size_t count) const {
        return (dir / "packages").string() + ": could not migrate " + std::to_string(count) + " package version(s) to " +
               (dir / "installed").string() + "; the old catalog was left in place";
    }
};

TEST_F(Rescan, PreinstalledRootAndBothScans) {
    ModPackageManager m(dir);
    EXPECT_EQ(m.preinstalled_root(), dir / "bundled");
    put(dir / "bundled/foo/1.0.0", "foo", "1.0.0");
    put(dir / "own/bar/1.0.0", "bar", "1.0.0");
    put(dir / "installed/foo/2.0.0", "foo", "2.0.0");
    // Leftovers of an earlier state: rescan must drop both, so only foo is in the catalog
    // afterwards and no error line remains.
    m.scan_errors.push_back("old line");
    m.catalog["stale"];
    std::string error;
    ASSERT_TRUE(m.rescan(&error)) << error;
    ASSERT_EQ(m.catalog.size(), 1u);
    EXPECT_EQ(m.catalog.at("foo").at("1.0.0").origin, ModPackageOrigin::preinstalled);
    EXPECT_TRUE(m.catalog.at("foo").at("2.0.0").shadows_preinstalled);
    EXPECT_TRUE(m.scan_errors.empty());

    // The override takes the place of bundled and is not added to it: foo falls from two versions
    // to the installed 2.0.0 alone.
    m.preinstalled_root_override = dir / "own";
    EXPECT_EQ(m.preinstalled_root(), dir / "own");
    ASSERT_TRUE(m.rescan(&error)) << error;
    EXPECT_EQ(m.catalog.at("bar").at("1.0.0").origin, ModPackageOrigin::preinstalled);
    EXPECT_EQ(m.catalog.at("foo").size(), 1u);

    // A regular file as root fails the whole rescan, and the system's text for the error ends the
    // message.
    std::ofstream(dir / "file") << "x";
    m.preinstalled_root_override = dir / "file";
    EXPECT_FALSE(m.rescan(&error));
    EXPECT_EQ(error, "cannot scan packages: Not a directory");
}

// Each id is one case: pre is already preinstalled, dup is already installed, new has to move. All
// of them can be settled, so the old folder goes, stray readme included.
TEST_F(Rescan, OldCatalogMovesIntoInstalled) {
    put(dir / "packages/pre/1.0.0", "pre", "1.0.0");
    put(dir / "bundled/pre/1.0.0", "pre", "1.0.0");
    put(dir / "packages/dup/1.0.0", "dup", "1.0.0");
    put(dir / "installed/dup/1.0.0", "dup", "1.0.0");
    // Only the installed copy has this file, so finding it later proves that the old copy did not
    // replace it.
    std::ofstream(dir / "installed/dup/1.0.0/marker") << "installed copy";
    put(dir / "packages/new/2.0.0", "new", "2.0.0");
    std::ofstream(dir / "packages/readme.txt") << "stray";
    put(dir / "installed/.migrating/new/2.0.0", "new", "2.0.0");  // a copy a killed run left
    ModPackageManager m(dir);
    std::string error;
    ASSERT_TRUE(m.rescan(&error)) << error;
    // The message is evaluated only when the expectation fails, which is when front() has an
    // element to return.
    EXPECT_TRUE(m.scan_errors.empty()) << m.scan_errors.front();
    EXPECT_FALSE(fs::exists(dir / "packages"));
    EXPECT_FALSE(fs::exists(dir / "installed/pre"));              // the preinstalled one serves
    EXPECT_TRUE(fs::exists(dir / "installed/dup/1.0.0/marker"));  // the installed copy stays
    EXPECT_EQ(m.catalog.at("new").at("2.0.0").origin, ModPackageOrigin::installed);
    EXPECT_EQ(m.catalog.at("new").at("2.0.0").root, dir / "installed/new/2.0.0");
    EXPECT_FALSE(fs::exists(dir / "installed/.migrating"));

    ASSERT_TRUE(m.rescan(&error)) << error;  // nothing left to move
    // pre comes from bundled, dup and new from installed.
    EXPECT_EQ(m.catalog.size(), 3u);
}

TEST_F(Rescan, AVersionThatCannotMoveKeepsTheOldCatalog) {
    put(dir / "packages/stuck/1.0.0", "stuck", "1.0.0");
    put(dir / "packages/fine/1.0.0", "fine", "1.0.0");
    fs::create_directories(dir / "installed");
    std::ofstream(dir / "installed/stuck") << "a file where the id folder goes";
    ModPackageManager m(dir);
    std::string error;
    // A version that cannot move does not fail the rescan; it is only reported in scan_errors.
    ASSERT_TRUE(m.rescan(&error)) << error;
    EXPECT_EQ(m.scan_errors, std::vector<std::string>{failure_line(1)});
    // Only what failed stays behind and is counted: stuck keeps its manifest in the old place,
    // while fine has moved and can be used.
    EXPECT_TRUE(fs::exists(dir / "packages/stuck/1.0.0/manifest.toml"));
    EXPECT_FALSE(fs::exists(dir / "packages/fine/1.0.0"));
    EXPECT_TRUE(m.catalog.count("fine"));
}

// A rename across file systems falls back to a copy; a copy that fails half-way must not
// stand where the moved version goes, or the next rescan would delete the original.
TEST_F(Rescan, ACopyThatFailsHalfWayIsRemoved) {
    // With equal device numbers a plain rename would do and the copy would never run, so the test
    // is skipped.
    struct stat a{}, b{};
    if (stat("/dev/shm", &b) != 0 || stat(dir.c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    put(shm / "far/1.0.0", "far", "1.0.0");
    put(shm / "locked/1.0.0", "locked", "1.0.0");
    std::ofstream(shm / "locked/1.0.0/a.bin") << "readable";
    std::ofstream(shm / "locked/1.0.0/z.bin") << "unreadable";
    // Only z.bin cannot be read, so the manifest and a.bin can be copied but the version as a
    // whole cannot.
    ASSERT_EQ(chmod((shm / "locked/1.0.0/z.bin").c_str(), 0), 0);
    fs::create_directory_symlink(shm, dir / "packages");
    ModPackageManager m(dir);
    // Rights are given up in the child alone, so the parent keeps them for TearDown. The parent's
    // m does not see the child's rescan; results come back as printed lines and the exit code: 100
    // for rights not given up, 2 for a failed rescan, 3 when far is missing.
    const vt_test::ChildResult child = vt_test::run_in_child([&] {
        if (!mod_packages_test::give_up_permission_bypass()) std::_Exit(100);
        std::string error;
        if (!m.rescan(&error)) std::_Exit(2);
        for (const auto& line : m.scan_errors) std::printf("%s\n", line.c_str());
        // _Exit does not flush stdio buffers, so without this the printed lines could be lost.
        std::fflush(stdout);
        std::_Exit(m.catalog.count("far") ? 0 : 3);
    });
    if (child.exit_code == 100) GTEST_SKIP() << "cannot give up the right to pass over permissions";
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, failure_line(1) + "\n");
    // Neither the final place nor the staging folder may keep a part of the copy, and the original
    // must still be whole.
    EXPECT_FALSE(fs::exists(dir / "installed/locked/1.0.0"));
    EXPECT_FALSE(fs::exists(dir / "installed/.migrating"));
    EXPECT_TRUE(fs::exists(shm / "locked/1.0.0/z.bin"));
    EXPECT_TRUE(fs::exists(dir / "installed/far/1.0.0/manifest.toml"));  // copied, then removed there
    EXPECT_FALSE(fs::exists(shm / "far/1.0.0"));
}

}  // namespace
