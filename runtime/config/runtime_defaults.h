/* The build's defaults for the runtime's own settings, read from the runtime
 * sections of game.toml ([localization], [runtime], [timing], [video],
 * [launcher], [audio], [controller]) and applied before settings.toml. */
#ifndef VT_CONFIG_RUNTIME_DEFAULTS_H
#define VT_CONFIG_RUNTIME_DEFAULTS_H

// Filled by the runtime-section readers; no fields are read yet.
struct runtime_defaults {};

#endif
