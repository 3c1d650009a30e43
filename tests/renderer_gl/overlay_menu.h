// A host overlay for the tests of interpolation's overlay layer: a settings-menu provider
// (registered afresh, attached in OpenGL mode and routed through the presenter's render
// entry) that answers the poll bits it is given and, when asked to draw, leaves an
// opaque red square at (8, 8) and a half-covering red one at (32, 8), both 8 x 8 and
// premultiplied as the menu draws them.
#pragma once
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "host/menu/menu_provider.h"
#include "renderer_gl/present/gl_present.h"

namespace gl_test {

class OverlayMenu {
  public:
    explicit OverlayMenu(uint32_t poll_bits) {
        static const MenuProviderRegistration menu = {1, sizeof(MenuProviderRegistration), 0, nullptr, nullptr,
                                                      nullptr, poll, render};
        host_menu_reset();
        EXPECT_EQ(host_menu_provider_register(&menu), 1);
        host_menu_attach(nullptr, HOST_MENU_MODE_OPENGL);
        static const GlHostCallbacks host = {nullptr, host_render_hook, nullptr, nullptr, nullptr};
        gl_renderer_set_host_callbacks(&host);
        host_render_hook_set(route);
        bits() = poll_bits;
        draws() = 0;
    }
    ~OverlayMenu() {
        gl_renderer_set_host_callbacks(nullptr);
        host_menu_detach();
        host_menu_reset();
    }
    static uint32_t& bits() {
        static uint32_t value = 0;
        return value;
    }
    static int& draws() {
        static int value = 0;
        return value;
    }

  private:
    static int poll(uint64_t) { return (int)bits(); }
    static void square(int x, float red, float alpha) {
        glScissor(x, 8, 8, 8);
        glClearColor(red, 0.0f, 0.0f, alpha);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static void render(uint64_t, int, int) {
        ++draws();
        glEnable(GL_SCISSOR_TEST);
        square(8, 1.0f, 1.0f);
        square(32, 0.5f, 0.5f);
        glDisable(GL_SCISSOR_TEST);
    }
    static void route(int width, int height) { host_menu_route_render(width, height); }
};

}  // namespace gl_test
