// The input tests' common ground: SDL's dummy video driver, and fresh binds and mapping
// per test.
#pragma once
#include <cstdlib>
#include <string>

#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"
#include "files.h"
#include "temp_dir.h"

namespace input_test {

inline void use_dummy_video() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

// Loads the text as input.ini from a fresh folder (or reloads the folder given).
inline void load_ini(const vt_test::TempDir& dir, const std::string& text) {
    dir.write("input.ini", text);
    load_input_mapping(dir.path().c_str());
}

}  // namespace input_test
