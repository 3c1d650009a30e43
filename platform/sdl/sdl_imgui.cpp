/*
 * Joins Dear ImGui's SDL2 and OpenGL3 backends to a window and supplies the mouse from events.
 * Incoming events update one file-wide pointer record, and the new-frame call copies it into
 * ImGui's input after the backend has written its own values. That order matters, as the backend
 * would otherwise overwrite the record's position and buttons.
 */
#include "platform/sdl/sdl_imgui.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstring>

namespace {

// What the events said of the pointer since the backend started.
struct Pointer {
  bool seen = false;
  float x = 0, y = 0;
  bool down[3] = {};
  bool pressed[3] = {};  // a press this frame counts as held, so a quick click is not lost
};
Pointer pointer;

// ImGui orders buttons left, right, middle, while SDL numbers them left, middle, right. Further
// buttons give -1 and change no held state.
int slot_of(int button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

void note_pointer(const platform_sdl_event& e) {
  switch (e.kind) {
    case PLATFORM_SDL_EVENT_MOUSE_MOTION:
    case PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN:
    case PLATFORM_SDL_EVENT_MOUSE_BUTTON_UP: break;
    default: return;
  }
  pointer.seen = true;
  pointer.x = float(e.x);
  pointer.y = float(e.y);
  const int slot = slot_of(e.button);
  if (e.kind == PLATFORM_SDL_EVENT_MOUSE_MOTION || slot < 0) return;
  const bool down = e.kind == PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN;
  pointer.down[slot] = down;
  // If a press and its release both arrive before a frame, down ends false but pressed stays true:
  // that frame sees the button held, the next sees it released.
  if (down) pointer.pressed[slot] = true;
}

}  // namespace

int platform_sdl_imgui_start(platform_sdl_window* window) {
  // Starts from an empty record so a button held in an earlier run does not carry over.
  pointer = Pointer{};
  SDL_Window* sdl = static_cast<SDL_Window*>(platform_sdl_window_native(window));
  return sdl && ImGui_ImplSDL2_InitForOpenGL(sdl, SDL_GL_GetCurrentContext()) ? 1 : 0;
}

void platform_sdl_imgui_stop(void) {
  ImGui_ImplSDL2_Shutdown();
  pointer = Pointer{};
}

int platform_sdl_imgui_gl_start(const char* glsl_version) { return ImGui_ImplOpenGL3_Init(glsl_version) ? 1 : 0; }
void platform_sdl_imgui_gl_stop(void) { ImGui_ImplOpenGL3_Shutdown(); }
void platform_sdl_imgui_gl_new_frame(void) { ImGui_ImplOpenGL3_NewFrame(); }
void platform_sdl_imgui_gl_draw(void) { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }

void platform_sdl_imgui_new_frame(void) {
  ImGui_ImplSDL2_NewFrame();
  // Until a first mouse event arrives, the backend's own mouse values stand.
  if (!pointer.seen) return;
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(pointer.x, pointer.y);
  for (int i = 0; i < 3; ++i) {
    io.MouseDown[i] = pointer.down[i] || pointer.pressed[i];
    pointer.pressed[i] = false;
  }
}

int platform_sdl_imgui_event(const platform_sdl_event* event) {
  if (!event) return 0;
  note_pointer(*event);
  SDL_Event e;
  // A full SDL_Event is read from the stored bytes, so event->sdl must hold at least that many;
  // copying also avoids alignment trouble.
  std::memcpy(&e, event->sdl, sizeof e);
  return ImGui_ImplSDL2_ProcessEvent(&e) ? 1 : 0;
}
