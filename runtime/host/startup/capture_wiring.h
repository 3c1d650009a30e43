// The overlay capture's part of start-up: the store functions the overlay set-up calls,
// then the compile provider, the data-shard folder and the host frame's tick.
#pragma once

struct startup_state;

// Before the set-up runs: its links to the capture store.
void link_overlay_capture();
// After it: snapshots offered to the autocompile worker, the data shards' folder under
// <data>/cache, the tick in the host frame.
void start_overlay_capture(const startup_state& s);
