// The in-game menu started on a test provider as a windowed OpenGL run would start it
// (header-only: only tests that link the host include it), and stopped again.
#pragma once
#include "host/frame/host_frame.h"
#include "host/menu/ingame_menu.h"

namespace vt_test {

inline void start_ingame_menu(const OverlayProvider* provider) {
    host_overlay_provider_install(provider);
    ingame_menu_neighbours n{};
    n.renderer_opengl = [] { return true; };
    host_set_ingame_menu_neighbours(&n);
    host_frame_state().headless = false;
    init_ingame_menu("prog", "title");
}

inline void stop_ingame_menu() {
    ingame_menu_shutdown();
    host_overlay_provider_install(nullptr);
    host_set_ingame_menu_neighbours(nullptr);
    host_frame_state().headless = true;
}

}  // namespace vt_test
