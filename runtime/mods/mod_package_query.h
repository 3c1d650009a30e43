// What the game layer asks of the plan in force: whether a package takes part in it.
#pragma once

extern "C" {
// 1 when a plan is in force and the package of that id is part of it; 0 for a null id or
// when no plan is in force.
int mod_package_enabled(const char* id);
}
