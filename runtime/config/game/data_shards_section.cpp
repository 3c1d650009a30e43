/* [data_shards]: guest functions listed by entry address. */
#include "config/game/game_toml_sections.h"
#include "config/value_readers.h"

void read_data_shards_section(const toml::value& root, game_toml_context&, game_config& cfg) {
    if (root.contains("data_shards"))
        cfg.data_shard_funcs = read_hex_list(toml::find(root, "data_shards"), "funcs", "data_shards.funcs");
}
