/* Restart after exit: the settings menu registers it, the program quits the normal way
 * and its exit handler starts a new copy, which waits before main until this one is gone. */
#ifndef VANTORQUE_GAME_RESTART_H
#define VANTORQUE_GAME_RESTART_H

namespace vantorque::restart {

inline constexpr const char* kVariable = "VANTORQUE_RESTART_AFTER_PID";
inline constexpr int kWaitMs = 15000;

/* 1 when the exit handler is registered (now or earlier), 0 when that failed. */
int request();
void start_again();
/* Before main: ends the program with exit code 1 when the old game is still there. */
void wait_for_previous(int wait_ms = kWaitMs);

}  // namespace vantorque::restart

#endif
