// A Dear ImGui context of a test's own with its font atlas built, for the overlays' drawing.
#pragma once
#include <imgui.h>

namespace imgui_test {

struct Context {
    explicit Context(float width = 1920, float height = 1080) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {width, height};
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~Context() { ImGui::DestroyContext(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

}  // namespace imgui_test
