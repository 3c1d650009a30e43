/* What the controls tell the player: the window's status line, the console lines and the
 * events log vantorque-mouse-aim.log in the data folder. */
#ifndef VANTORQUE_GAME_CONTROLS_EVENTS_LOG_H
#define VANTORQUE_GAME_CONTROLS_EVENTS_LOG_H
#include <cstdio>

namespace vantorque::controls {

void show_status(const char* text);
/* Opens the log (truncating the last run's) and writes its header; retried while it fails. */
void open_log();
void log_event(const char* name);
/* A capture or release done ("captured"/"released") with its reason, on the console. */
void print_mouse_change(bool captured, const char* reason);
/* SDL refused relative mode: the status, console and log lines. */
void report_relative_mode_error(bool capture, const char* reason);
/* Every 60th step: the sample line, then its statistics start over. */
void write_sample_if_due();

}  // namespace vantorque::controls

#endif
