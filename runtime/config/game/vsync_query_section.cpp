/* [load_accel.vsync_query]: the game's vsync query function, the guest words it
 * works with, and the code sites handed to the horizon wait skip. */
#include "config/game/game_toml_sections.h"
#include "config/value_readers.h"

// Reads the vsync query settings nested in [load_accel] straight into game_config. Without either
// table, or with none of the five address keys, it returns and leaves the config untouched, even
// if the site lists or the flag are written. Once one address is given all five are required, and
// only then are the values parsed and stored.
void read_vsync_query_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    if (!root.contains("load_accel")) return;
    const toml::value& accel = toml::find(root, "load_accel");
    if (!accel.contains("vsync_query")) return;
    const toml::value& q = toml::find(accel, "vsync_query");

    static const char* const kKeys[] = {"func", "counter_addr", "gpustat_ptr_addr", "timer1_ptr_addr",
                                        "timer1_cache_addr"};
    int present = 0;
    // Counts the keys that are written, whatever their values, so a partial set can be told from
    // an absent one.
    for (const char* key : kKeys) present += q.contains(key) ? 1 : 0;
    if (present == 0) return;  // the lists and the flag mean nothing without the function
    // The 5 is the length of kKeys and has to change with it. With only func and counter_addr set,
    // present is 2 and the config is refused.
    if (present != 5)
        config_fail("{}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and "
                    "timer1_cache_addr must be set together", ctx.config_text);

    cfg.vsync_query_func = read_hex(q, "func", "load_accel.vsync_query.func");
    cfg.vsync_counter_addr = read_hex(q, "counter_addr", "load_accel.vsync_query.counter_addr");
    cfg.vsync_gpustat_ptr_addr = read_hex(q, "gpustat_ptr_addr", "load_accel.vsync_query.gpustat_ptr_addr");
    cfg.vsync_timer1_ptr_addr = read_hex(q, "timer1_ptr_addr", "load_accel.vsync_query.timer1_ptr_addr");
    cfg.vsync_timer1_cache_addr = read_hex(q, "timer1_cache_addr", "load_accel.vsync_query.timer1_cache_addr");
    cfg.event_horizon_sites =
        read_hex_list(q, "event_horizon_sites", "load_accel.vsync_query.event_horizon_sites");
    cfg.event_horizon_extra_sites =
        read_hex_list(q, "event_horizon_extra_sites", "load_accel.vsync_query.event_horizon_extra_sites");
    cfg.event_horizon_any = read_or(q, "event_horizon_any", false);
}
