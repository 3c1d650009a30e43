// Plan package lists for tests that commit a plan by package ids alone.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "mods/mod_plan.h"

namespace vt_test {

inline std::shared_ptr<const MorvelantV4::ModPackage> plan_package(const std::string& id) {
    auto p = std::make_shared<MorvelantV4::ModPackage>();
    p->id = id;
    return p;
}

inline std::vector<std::shared_ptr<const MorvelantV4::ModPackage>> plan_packages(
    std::initializer_list<std::string> ids) {
    std::vector<std::shared_ptr<const MorvelantV4::ModPackage>> out;
    for (const std::string& id : ids) out.push_back(plan_package(id));
    return out;
}

}  // namespace vt_test

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vt_test {

// A package in the mods folder `mods` whose one feature (on by default) activates
// plugin_id, selected in state.toml. `content` is more of the manifest, `state` more of
// the feature's entry.
inline void install_plugin_package_in(const std::filesystem::path& mods, const std::string& package,
                                      const std::string& feature, const std::string& plugin_id,
                                      const std::string& content = "", const std::string& state = "") {
    const std::filesystem::path folder = mods / "installed" / package / "1.0.0";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "manifest.toml")
        << "format_version = 11\nid = \"" << package << "\"\nversion = \"1.0.0\"\nname = \"" << package
        << "\"\n[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"" << feature << "\"\nname = \"" << feature
        << "\"\ndefault_enabled = true\n[[plugin]]\nfeature = \"" << feature << "\"\nid = \"" << plugin_id << "\"\n"
        << content;
    std::ofstream(mods / "state.toml") << "format_version = 2\n\n[[package]]\nid = \"" << package
                                       << "\"\nenabled = true\n\n[[feature]]\npackage_id = \"" << package
                                       << "\"\nid = \"" << feature << "\"\nenabled = true\n"
                                       << state;
}

// For a test copy of the game program, before its start-up: the package above in
// $PSX_USER_DIR/mods.
inline void install_plugin_package(const std::string& package, const std::string& feature,
                                   const std::string& plugin_id, const std::string& content = "",
                                   const std::string& state = "") {
    const char* user = std::getenv("PSX_USER_DIR");
    if (user) install_plugin_package_in(std::filesystem::path(user) / "mods", package, feature, plugin_id, content, state);
}

}  // namespace vt_test
