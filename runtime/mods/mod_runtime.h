// The mod runtime's process-wide record in the form hooks need: the committed plan, the
// hook context (who runs, for which guest context, whether a skip was asked) and the
// own-view flag; and the runner every mod callback goes through.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "mods/mod_plan.h"
#include "mods/packages/mod_package_manager.h"

namespace MorvelantV4 {

// Sectors a plan supplies in place of the image. Nothing in this build fills them; the
// disc services read them as the CD-ROM code expects.
struct ModAppendedRange {
    uint32_t first_lba = 0;
    uint32_t count = 0;
    const uint8_t* sectors = nullptr;  // 2336-byte Mode 2 sectors
};
struct ModOverlayBuffer {
    uint64_t position = 0;  // in the 2048-byte user-data space
    std::vector<uint8_t> bytes;
};
struct ModLayoutEntry {
    uint32_t first_lba = 0;
    uint32_t count = 0;
    uint32_t source_lba = 0;
    const uint8_t* sectors = nullptr;  // 2352-byte sectors, or null: read source_lba on
};
using ModSectorIndex = std::map<uint32_t, std::vector<size_t>>;

struct ModRuntimeState {
    std::vector<ModAppendedRange> appended_ranges;
    std::vector<ModOverlayBuffer> overlay_buffers;
    std::vector<ModLayoutEntry> disc_layout;
    uint32_t appended_track_start = 0;
    bool activation_running = false;
    ModPackageManager manager;
    ModResolution committed_plan;
    ModResolution last_resolution;
    ModSectorIndex raw_patch_index, user_patch_index;
    ModSectorIndex raw_overlay_index, user_overlay_index;
    std::string game_id;
    std::string last_error;
    std::string exe_fingerprint;
    std::string disc_fingerprint;
    std::filesystem::path disc_path;
    std::filesystem::path derived_disc_path;
    uint32_t entry_pc = 0;
    bool booted = false;
    bool committed = false;
    bool entry_decided = false;
    bool entry_rejected = false;  // a restore must not write a plan the entry refused
    bool disc_patches_active = false;
    bool disc_guard_failed = false;
    bool own_view_active = false;
    const ModPlanPlugin* current_feature = nullptr;
    cpu_state* hook_context = nullptr;
    bool skip_requested = false;
    // Live option values the in-game menu changed, by package, 0x1F, feature, 0x1F,
    // option; emptied at every commit.
    std::map<std::string, std::string> feature_option_cache;
};

ModRuntimeState& mod_runtime_state();
std::map<std::string, std::string>& mod_feature_option_cache();
void mod_feature_option_cache_clear();
std::string mod_feature_option_key(const std::string& package, const std::string& feature,
                                   const std::string& option);

// Commits a plan as the one in force (booted and committed set); the package manager's
// commit takes this road once it exists. Tests and start-up use it directly.
void mod_commit_plan(ModResolution plan);
// Back to the state before boot: no plan, nothing booted, the hook context empty.
void mod_runtime_reset();

// The five values the runner saves and restores.
struct ModHookContext {
    int32_t hook_depth;
    int32_t native_hook_depth;
    const ModPlanPlugin* current_feature;
    cpu_state* hook_context;
    int32_t skip;
};

// The in-hook counter and the native-hook depth (mod_in_hook reads both).
extern int32_t mod_in_hook_count;
extern int32_t mod_pc_hook_depth;

// Runs call() as plugin: the plugin is current_feature, context the hook context, the
// skip flag cleared, the in-hook counter raised when counts_as_hook. All five values are
// put back afterwards, also when call throws.
template <typename Call>
auto mod_run_as_feature(const ModPlanPlugin* plugin, cpu_state* context, bool counts_as_hook, Call&& call)
    -> decltype(call()) {
    ModRuntimeState& s = mod_runtime_state();
    struct Restore {
        ModRuntimeState& s;
        int32_t in_hook, depth;
        const ModPlanPlugin* feature;
        cpu_state* context;
        bool skip;
        ~Restore() {
            mod_in_hook_count = in_hook;
            mod_pc_hook_depth = depth;
            s.current_feature = feature;
            s.hook_context = context;
            s.skip_requested = skip;
        }
    } restore{s, mod_in_hook_count, mod_pc_hook_depth, s.current_feature, s.hook_context, s.skip_requested};
    s.current_feature = plugin;
    s.hook_context = context;
    s.skip_requested = false;
    if (counts_as_hook) ++mod_in_hook_count;
    return call();
}

}  // namespace MorvelantV4

extern "C" {
// 1 when a committed, ok plan holds the package (and no own-view pass runs); under title
// netplay only the package of the title's simulation plugin counts.
int mod_plan_has_package(const char* package_id);
// The own-view plan is committed and ok, with any plugin / with one that reads input.
int mod_own_view_plan_has_plugins(void);
int mod_own_view_plan_has_input_plugin(void);
// Once per guest vblank: the counters' vblank number, then each plan plugin's on_vblank.
void mod_runtime_vblank(void);
void mod_hook_context_save(MorvelantV4::ModHookContext* out);
void mod_hook_context_restore(const MorvelantV4::ModHookContext* in);
}
