/* [video] offer_vulkan: whether the Vulkan renderer is offered. The other
 * [video] keys are runtime defaults and read with those. */
#include "config/game/game_toml_sections.h"
#include "config/value_readers.h"

void read_video_offer_vulkan(const toml::value& root, game_toml_context&, game_config& cfg) {
    if (root.contains("video")) cfg.offer_vulkan = read_or(toml::find(root, "video"), "offer_vulkan", false);
}
