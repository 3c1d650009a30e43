// keybinds.ini in a temporary folder of its own for one test, the defaults around it.
#pragma once
#include "devices/input/keybinds.h"
#include "temp_dir.h"

class KeybindsFolder {
public:
    KeybindsFolder() {
        keybinds_reset_all();
        keybinds_init(dir_.path().c_str());
    }
    ~KeybindsFolder() { keybinds_reset_all(); }
    const std::string& path() const { return dir_.path(); }

private:
    vt_test::TempDir dir_;
};
