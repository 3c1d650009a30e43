// Built into a test copy of the game program: the plan committed before start-up selects
// the built-in HD-textures feature with the pack folder VT_TEST_HD_PACK and "dump" from
// VT_TEST_HD_DUMP, as a package's plan would once packages resolve at start-up.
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
        MorvelantV4::ModResolution plan;
        plan.ok = true;
        plan.packages = vt_test::plan_packages({"hd-package"});
        plan.plugins.push_back({MOD_HD_TEXTURES_PLUGIN, "hd-package", "hd"});
        if (dump) plan.selections["hd-package"].features["hd"].values["dump"] = dump;
        plan.resources.push_back({"hd-package", "hd", "pack", pack, "directory", ""});
        MorvelantV4::mod_commit_plan(plan);
    }
};
const HdPlan plan;

}  // namespace
