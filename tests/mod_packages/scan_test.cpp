// Package discovery over packages folders the tests lay out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mods/packages/mod_package_manager.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Calls scan_packages directly on folders laid out as id/version/manifest.toml below a root. Each
// call adds to the manager's catalog, so scanning the preinstalled root first and the installed
// one second lets the second call mark or replace what the first one found. A fault in one package
// becomes a line in scan_errors and the call still succeeds, whereas a root that is a regular file
// makes the call itself fail.
class Scan : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vt_scan_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the manifest's path, because error lines start with it and a test may overwrite the
    // file.
    fs::path put(const fs::path& folder, const std::string& id, const std::string& version) {
        fs::create_directories(folder);
        const fs::path file = folder / "manifest.toml";
        std::ofstream(file) << "format_version = 1\nid = \"" << id << "\"\nversion = \"" << version
                            << "\"\nname = \"N\"\n[[target]]\ngame_id = \"G\"\n";
        return file;
    }
};

TEST_F(Scan, FolderNamesMustMatchAndOnlyDepthTwoIsRead) {
    // The folder says 1.0.0 and the manifest 1.0.1, so the package is refused and reported.
    const fs::path wrong = put(dir / "installed/foo/1.0.0", "foo", "1.0.1");
    put(dir / "installed/bar", "bar", "1.0.0");                // depth one
    put(dir / "installed/baz/1.0.0/deeper", "baz", "1.0.0");  // depth three
    ModPackageManager m;
    std::string error;
    ASSERT_TRUE(m.scan_packages(dir / "installed", ModPackageOrigin::installed, &error));
    EXPECT_TRUE(m.catalog.empty());
    // Exactly one line: manifests at another depth are passed over without a report.
    EXPECT_EQ(m.scan_errors, std::vector<std::string>{wrong.string() + ": package path does not match manifest id/version"});
}

TEST_F(Scan, InstalledPackagesShadowOrReplacePreinstalledOnes) {
    put(dir / "bundled/foo/1.0.0", "foo", "1.0.0");
    put(dir / "installed/foo/2.0.0", "foo", "2.0.0");
    ModPackageManager m;
    ASSERT_TRUE(m.scan_packages(dir / "bundled", ModPackageOrigin::preinstalled, nullptr));
    ASSERT_TRUE(m.scan_packages(dir / "installed", ModPackageOrigin::installed, nullptr));
    ASSERT_EQ(m.catalog["foo"].size(), 2u);
    EXPECT_EQ(m.catalog["foo"]["1.0.0"].origin, ModPackageOrigin::preinstalled);
    EXPECT_EQ(m.catalog["foo"]["2.0.0"].origin, ModPackageOrigin::installed);
    EXPECT_TRUE(m.catalog["foo"]["2.0.0"].shadows_preinstalled);

    put(dir / "installed/foo/1.0.0", "foo", "1.0.0");
    // A new manager, since the first one's catalog already holds the results of its own scans.
    // With the same version in both roots the installed one takes the entry.
    ModPackageManager again;
    ASSERT_TRUE(again.scan_packages(dir / "bundled", ModPackageOrigin::preinstalled, nullptr));
    ASSERT_TRUE(again.scan_packages(dir / "installed", ModPackageOrigin::installed, nullptr));
    EXPECT_EQ(again.catalog["foo"]["1.0.0"].origin, ModPackageOrigin::installed);
    EXPECT_EQ(again.catalog["foo"]["1.0.0"].root, dir / "installed/foo/1.0.0");
}

TEST_F(Scan, MissingFileBrokenAndSkippedPackages) {
    ModPackageManager m;
    std::string error;
    // A root that does not exist counts as one without packages.
    EXPECT_TRUE(m.scan_packages(dir / "none", ModPackageOrigin::installed, &error));
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(m.scan_packages(dir / "file", ModPackageOrigin::installed, &error));
    // rfind with position 0 tests for a prefix. The system's text behind it is not fixed here,
    // only that there is some.
    EXPECT_EQ(error.rfind("cannot scan packages: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("cannot scan packages: ").size());

    const fs::path broken = put(dir / "p/bad/1.0.0", "bad", "1.0.0");
    // Replaces the valid manifest with one that is refused.
    std::ofstream(broken) << "format_version = 12\n";
    put(dir / "p/skip/1.0.0", "skip", "1.0.0");
    put(dir / "p/v/10.0.0", "v", "10.0.0");
    put(dir / "p/v/9.0.0", "v", "9.0.0");
    // Must be set before the scan. A skipped id gets neither a catalog entry nor an error line.
    m.skipped_package_ids.insert("skip");
    ASSERT_TRUE(m.scan_packages(dir / "p", ModPackageOrigin::installed, &error));
    ASSERT_EQ(m.scan_errors.size(), 1u);
    // The path is expected twice: in front of the line and again at the start of the message it
    // carries.
    EXPECT_EQ(m.scan_errors[0].rfind(broken.string() + ": " + broken.string() + ": ", 0), 0u) << m.scan_errors[0];
    EXPECT_EQ(m.catalog.count("skip"), 0u);
    ASSERT_EQ(m.catalog["v"].size(), 2u);
    // '1' is below '9', so the order of the map's keys is not the order of versions; the last key
    // need not be the highest version.
    EXPECT_EQ(m.catalog["v"].begin()->first, "10.0.0");  // byte order
}

}  // namespace
