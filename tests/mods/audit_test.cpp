// The plugin audit against the registry: a declared group passes, a group no manifest
// declares is listed, manifests are read only directly inside the given folders.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "mods/hook_registry.h"
#include "mods/mod_audit.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;
namespace fs = std::filesystem;

// Registration needs a function to point at. The test looks at group names, not at what a hook
// does.
void hook(cpu_state*, uint32_t) {}

bool holds(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(PluginAudit, DeclaredAndUndeclaredGroups) {
    // Fresh names keep these two groups apart from others already in the registry.
    const std::string declared = fresh_group("audit"), undeclared = fresh_group("audit");
    ASSERT_EQ(register_pc_hook(declared.c_str(), 0x80010000, hook), 1);
    ASSERT_EQ(register_pc_hook(undeclared.c_str(), 0x80010000, hook), 1);
    const fs::path dir = fs::temp_directory_path() / ("vt_audit_" + std::to_string(getpid()));
    fs::create_directories(dir / "pkg/nested");
    const std::string manifest = "format_version = 5\nid = \"p\"\nversion = \"1.0.0\"\nname = \"P\"\n"
                                 "[[target]]\ngame_id = \"G\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n"
                                 "[[plugin]]\nfeature = \"f\"\nid = \"" + declared + "\"\n";
    std::ofstream(dir / "pkg/manifest.toml") << manifest;
    // This file cannot be parsed. If the audit went down into subfolders, the manifest count or
    // the error list below would show it.
    std::ofstream(dir / "pkg/nested/manifest.toml") << "broken =";
    const MorvelantV4::ModPluginAudit a = MorvelantV4::audit_mod_plugins({(dir / "pkg").string()});
    EXPECT_EQ(a.manifests, 1u);
    EXPECT_TRUE(a.errors.empty());
    EXPECT_EQ(a.declared, std::vector<std::string>{declared});
    // Membership is tested instead of equality because the registry is shared and may hold groups
    // registered elsewhere in the process. The declared list depends on the manifest alone, so it
    // is compared whole.
    EXPECT_TRUE(holds(a.undeclared, undeclared));
    EXPECT_FALSE(holds(a.undeclared, declared));
    EXPECT_TRUE(std::is_sorted(a.undeclared.begin(), a.undeclared.end()));
    // The registered ids are the groups holding something, whether declared or not.
    const std::vector<std::string> registered = MorvelantV4::mod_registered_plugins();
    EXPECT_TRUE(holds(registered, declared));
    EXPECT_TRUE(holds(registered, undeclared));
    // Making a name does not register it, so a new one must be absent.
    EXPECT_FALSE(holds(registered, fresh_group("audit")));
    EXPECT_TRUE(std::is_sorted(registered.begin(), registered.end()));
    fs::remove_all(dir);
}

}  // namespace
