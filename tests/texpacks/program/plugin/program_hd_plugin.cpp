// Built into a test copy of the game program: a package installed before start-up selects
// the built-in HD-textures feature with the pack folder VT_TEST_HD_PACK and "dump" from
// VT_TEST_HD_DUMP.
#include <cstdlib>

#include "mods/hd_textures_plugin.h"
#include "mods/mod_runtime.h"
#include "../../../support/plan_packages.h"

namespace {

struct HdPlan {
    HdPlan() {
        const char* pack = std::getenv("VT_TEST_HD_PACK");
        if (!pack) return;
        const char* dump = std::getenv("VT_TEST_HD_DUMP");
        vt_test::install_plugin_package(
            "hd-package", "hd", MOD_HD_TEXTURES_PLUGIN,
            "[[resource]]\nfeature = \"hd\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n"
            "[[option]]\nfeature = \"hd\"\nid = \"dump\"\nlabel = \"Dump\"\ntype = \"boolean\"\n",
            std::string("[feature.values]\n\"dump\" = \"") + (dump ? dump : "false") + "\"\n[feature.resources]\n\"pack\" = \"" +
                pack + "\"\n");
    }
};
const HdPlan plan;

}  // namespace
