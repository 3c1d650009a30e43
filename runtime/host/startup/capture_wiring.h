// The overlay capture's start: where the store lies, its history, and the host frame's tick.
#pragma once

struct startup_state;

// With [runtime] overlay_cache: the store <data>/overlay_captures.json, capture on, the
// durable history when game.toml asks, the tick in the host frame and the data-shard folder.
void start_overlay_capture(const startup_state& s);
