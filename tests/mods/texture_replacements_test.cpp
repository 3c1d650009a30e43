// The texture packs a feature's resources name are installed at commit: the installer's
// message stops the commit, "replacements" = "false" installs nothing, and without force
// a pack already tried is not looked at again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mods/hd_textures_plugin.h"
#include "mods/mod_boot.h"
#include "mods/mod_runtime.h"
#include "mods/mod_texture_replacements.h"
#include "mods_fixture.h"
#include "plan_packages.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

const std::string kMissing = "No texture pack installed - selected folder is missing.";

class TextureReplacements : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    fs::path pack() const { return fs::path(dir.path()) / "pack"; }
    std::string disc() const { return dir.write("disc.bin", std::string(2352 * 20, '\x11')); }

    void SetUp() override {
        ModsTest::SetUp();
        mod_register_hd_textures_plugin();
        texture_install_cache().clear();
    }

    // The package "hd" whose feature "hd" runs the HD textures on its texture resource
    // "pack" (not on its resource without a game id), booted; `state` adds to the
    // feature's stored selection.
    void boot(const std::string& state = "") {
        const char* saved = std::getenv("PSX_USER_DIR");
        const std::string old = saved ? saved : "";
        setenv("PSX_USER_DIR", dir.path().c_str(), 1);
        vt_test::install_plugin_package(
            "hd", "hd", MOD_HD_TEXTURES_PLUGIN,
            "[[resource]]\nfeature = \"hd\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n"
            "texture_game_id = \"ABCD-12345\"\n"
            "[[resource]]\nfeature = \"hd\"\nid = \"plain\"\nlabel = \"Plain\"\nformat = \"directory\"\n"
            "[[option]]\nfeature = \"hd\"\nid = \"replacements\"\nlabel = \"Replace\"\ntype = \"boolean\"\n"
            "default = \"true\"\n",
            "[feature.resources]\n\"pack\" = \"" + pack().string() + "\"\n\"plain\" = \"" + pack().string() + "/x\"\n" +
                state);
        saved ? setenv("PSX_USER_DIR", old.c_str(), 1) : unsetenv("PSX_USER_DIR");
        std::string error;
        ASSERT_TRUE(mod_runtime_boot(fs::path(dir.path()) / "mods", "ABCD-12345", 0, {}, &error)) << error;
    }

    bool install(bool force, std::string* error) {
        const ModPackage* package = mod_runtime_state().manager.find_package("hd");
        EXPECT_NE(package, nullptr);
        return package && mod_install_texture_replacements(*package, "hd", error, force);
    }
};

TEST_F(TextureReplacements, APackTriedOnceIsNotLookedAtAgainWithoutForce) {
    boot();
    std::string error;
    EXPECT_FALSE(install(false, &error));
    EXPECT_EQ(error, kMissing);
    // Now there is a folder, which is no pack for the game.
    fs::create_directories(pack() / "replacements");
    error.clear();
    EXPECT_FALSE(install(false, &error));
    EXPECT_EQ(error, kMissing) << "the cached result";
    error.clear();
    EXPECT_FALSE(install(true, &error));
    EXPECT_EQ(error.rfind("Not installed - Incompatible or unidentified pack", 0), 0u)
        << "forced, the folder is looked at again: " << error;
}

TEST_F(TextureReplacements, ReplacementsOffInstallsNothingEvenForced) {
    boot("[feature.values]\n\"replacements\" = \"false\"\n");
    std::string error;
    EXPECT_TRUE(install(true, &error)) << error;
    EXPECT_TRUE(texture_install_cache().empty());
}

TEST_F(TextureReplacements, APackThatCannotBeInstalledStopsTheCommit) {
    boot();
    std::string error;
    EXPECT_FALSE(mod_check_selected_content(disc(), &error, true));
    EXPECT_EQ(error, kMissing);
    EXPECT_FALSE(mod_runtime_state().committed);
    // Only the texture resource of the plugin's own feature was tried.
    ASSERT_EQ(texture_install_cache().size(), 1u);
    EXPECT_EQ(texture_install_cache().begin()->first, "ABCD-12345\n" + pack().string());
}

}  // namespace
