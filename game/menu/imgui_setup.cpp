// Dear ImGui for the menu: one context over the game window's OpenGL context, dark with
// green accents, reading and writing nothing on disk.
#include <imgui.h>

#include <cstdio>

#include "game/menu/menu_internal.h"
#include "host/menu/menu_provider.h"
#include "platform/sdl/sdl_imgui.h"

namespace vantorque::menu {

namespace {

// A failed set-up is tried again each frame; its line is printed the first time only.
bool failure_said = false;

void fail(const char* line) {
    if (!failure_said) std::fputs(line, stderr);
    failure_said = true;
}

void style() {
    ImGui::StyleColorsDark();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 5;
    s.ChildRounding = 4;
    s.PopupRounding = 4;
    s.FrameRounding = 3;
    s.ScrollbarRounding = 4;
    s.GrabRounding = 3;
    // 1.86 has no slot between CheckMark and SliderGrab, so nothing is set in its place.
    const struct {
        ImGuiCol slot;
        ImVec4 colour;
    } accents[] = {
        {ImGuiCol_CheckMark, {0.28f, 0.90f, 0.43f, 1.0f}},     {ImGuiCol_SliderGrab, {0.20f, 0.78f, 0.34f, 1.0f}},
        {ImGuiCol_SliderGrabActive, {0.28f, 0.90f, 0.43f, 1.0f}}, {ImGuiCol_Button, {0.10f, 0.34f, 0.17f, 1.0f}},
        {ImGuiCol_ButtonHovered, {0.14f, 0.62f, 0.27f, 1.0f}},  {ImGuiCol_ButtonActive, {0.20f, 0.78f, 0.34f, 1.0f}},
        {ImGuiCol_Header, {0.10f, 0.38f, 0.18f, 1.0f}},         {ImGuiCol_HeaderHovered, {0.14f, 0.62f, 0.27f, 1.0f}},
        {ImGuiCol_HeaderActive, {0.20f, 0.78f, 0.34f, 1.0f}},
    };
    for (const auto& a : accents) s.Colors[a.slot] = a.colour;
}

}  // namespace

bool ensure_imgui() {
    MenuState& m = mutable_state();
    if (m.imgui_ready) return true;
    if (!m.window || m.mode != HOST_MENU_MODE_OPENGL) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.IniFilename = nullptr;
    style();
    if (!platform_sdl_imgui_start(static_cast<platform_sdl_window*>(m.window))) {
        ImGui::DestroyContext();
        fail("vantorque: developer menu SDL backend initialization failed\n");
        return false;
    }
    if (!platform_sdl_imgui_gl_start("#version 330 core")) {
        platform_sdl_imgui_stop();
        ImGui::DestroyContext();
        fail("vantorque: developer menu OpenGL initialization failed\n");
        return false;
    }
    m.imgui_ready = true;
    failure_said = false;
    std::fputs("vantorque: in-game settings menu ready (press ` to open)\n", stdout);
    std::fflush(stdout);
    return true;
}

void shutdown_imgui() {
    MenuState& m = mutable_state();
    if (!m.imgui_ready) return;
    platform_sdl_imgui_gl_stop();
    platform_sdl_imgui_stop();
    ImGui::DestroyContext();
    m.imgui_ready = false;
}

void begin_plain_frame(int w, int h) {
    platform_sdl_imgui_gl_new_frame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
}

}  // namespace vantorque::menu
