// What a command answers while the module that owns its data is not built in: one
// error reply naming that module, the same for every command that waits for it.
#pragma once
#include <cstdint>

namespace debug_detail {

struct MissingOwner {
    const char* text;
};

// The owners not built in yet, each with the commands that wait for it.
// The mod runtime (mod_cmd, mod_counters, host_launch_timings, func_override).
inline constexpr MissingOwner kModRuntime{"the mod runtime is not in this build"};
// GPU and GTE knobs no GPU module keeps yet: the HUD tag-rectangle mode (ws_hud_mode), the
// sky-dome aspect override (ws_dome) and the fresh-column fix with its layer check
// (tesk_freshfix).
inline constexpr MissingOwner kHudTagMode{"the GPU's HUD tag-rectangle mode is not in this build"};
inline constexpr MissingOwner kDomeAspect{"the GTE's sky-dome aspect override is not in this build"};
inline constexpr MissingOwner kFreshFix{"the GPU's fresh-column fix is not in this build"};

// {"id":N,"ok":false,"error":"<owner> is not in this build"}
void debug_reply_missing(int32_t id, const MissingOwner& owner);

}  // namespace debug_detail
