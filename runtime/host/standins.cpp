/*
 * Gives start-up fixed answers: bindings stay untouched, mod settings report success and rollback
 * is always allowed.
 */
#include "host/standins.h"

#include <cstdlib>
#include <system_error>

#include "config/settings/settings_record.h"
#include "host/startup/command_line.h"

namespace fs = std::filesystem;

void vantorque_apply_bindings(const user_settings&) {}

int netplay_profile_allows_rollback() { return 1; }
bool host_apply_mod_settings(bool) { return true; }

