/*
 * Wraps SDL's 2D renderer and its textures in small owned structs and turns SDL's results into 1
 * or 0. A renderer draws into a window or into a surface of its own. A frame runs from clear
 * through texture updates and copies to present. Destroy textures before their renderer, because
 * SDL frees a renderer's textures along with it. A null handle gives failure, zeros or an empty
 * name.
 */
#include "platform/sdl/sdl_render.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/dynlib.h"

struct platform_sdl_renderer {
  SDL_Renderer* sdl;
  // The value asked for at creation or last accepted by SDL; it is not read back from the driver.
  int vsync;
  // Set only for a surface renderer, which owns it; with a window it stays null.
  SDL_Surface* surface = nullptr;
};

struct platform_sdl_texture {
  SDL_Texture* sdl;
  // The size given at creation, so asking for it needs no SDL call.
  int width, height;
};

namespace {

void copy_error(char* error, size_t error_size) {
  if (error && error_size) std::snprintf(error, error_size, "%s", SDL_GetError());
}

// The result points into the caller's out, which must live until SDL has used it. Null stays null,
// which SDL takes as the whole area.
const SDL_Rect* sdl_rect(const platform_sdl_rect* r, SDL_Rect* out) {
  if (!r) return nullptr;
  *out = SDL_Rect{r->x, r->y, r->w, r->h};
  return out;
}

}  // namespace

platform_sdl_renderer* platform_sdl_renderer_create(platform_sdl_window* window, int vsync, char* error,
                                                    size_t error_size) {
  SDL_Window* w = window ? static_cast<SDL_Window*>(platform_sdl_window_native(window)) : nullptr;
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0) : nullptr;
  if (!r) {
    // No SDL call was made in this case, so without this the caller would get an unrelated earlier
    // error.
    if (!w) SDL_SetError("no window");
    copy_error(error, error_size);
    return nullptr;
  }
  platform_dynlib_keep_gl_driver();  // SDL's renderer may draw through OpenGL
  return new platform_sdl_renderer{r, vsync ? 1 : 0};
}

platform_sdl_renderer* platform_sdl_renderer_create_surface(int width, int height, char* error, size_t error_size) {
  SDL_Surface* surface = width > 0 && height > 0
                             ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                             : nullptr;
  SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!r) {
    if (!surface) SDL_SetError("no surface");
    copy_error(error, error_size);
    // The software renderer does not own its surface, so it is freed here; SDL ignores a null one.
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return new platform_sdl_renderer{r, 0, surface};
}

void platform_sdl_renderer_destroy(platform_sdl_renderer* renderer) {
  if (!renderer) return;
  // The renderer goes first, since it still refers to the surface it draws into.
  SDL_DestroyRenderer(renderer->sdl);
  SDL_FreeSurface(renderer->surface);
  delete renderer;
}

const char* platform_sdl_renderer_name(platform_sdl_renderer* renderer) {
  SDL_RendererInfo info{};
  if (!renderer || SDL_GetRendererInfo(renderer->sdl, &info) != 0 || !info.name) return "";
  return info.name;
}

int platform_sdl_renderer_set_vsync(platform_sdl_renderer* renderer, int on) {
  if (!renderer || SDL_RenderSetVSync(renderer->sdl, on ? 1 : 0) != 0) return 0;
  // Reached only once SDL has accepted the change, so a refusal keeps the old value.
  renderer->vsync = on ? 1 : 0;
  return 1;
}

int platform_sdl_renderer_vsync(platform_sdl_renderer* renderer) { return renderer ? renderer->vsync : 0; }

int platform_sdl_renderer_set_logical_size(platform_sdl_renderer* renderer, int width, int height) {
  if (!renderer) return 0;
  // One bad dimension turns the logical size off altogether: 640 x 0 becomes 0 x 0.
  if (width <= 0 || height <= 0) width = height = 0;
  return SDL_RenderSetLogicalSize(renderer->sdl, width, height) == 0;
}

void platform_sdl_renderer_logical_size(platform_sdl_renderer* renderer, int* width, int* height) {
  int w = 0, h = 0;
  if (renderer) SDL_RenderGetLogicalSize(renderer->sdl, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

int platform_sdl_renderer_output_size(platform_sdl_renderer* renderer, int* width, int* height) {
  int w = 0, h = 0;
  const int ok = renderer && SDL_GetRendererOutputSize(renderer->sdl, &w, &h) == 0;
  if (width) *width = w;
  if (height) *height = h;
  return ok;
}

int platform_sdl_renderer_clear(platform_sdl_renderer* renderer, uint8_t r, uint8_t g, uint8_t b) {
  if (!renderer) return 0;
  // The colour stays set on the renderer after the clear.
  SDL_SetRenderDrawColor(renderer->sdl, r, g, b, 255);
  return SDL_RenderClear(renderer->sdl) == 0;
}

int platform_sdl_renderer_copy(platform_sdl_renderer* renderer, platform_sdl_texture* texture,
                               const platform_sdl_rect* source, const platform_sdl_frect* destination) {
  if (!renderer || !texture) return 0;
  SDL_Rect s;
  SDL_FRect d;
  // d is filled and passed only when there is a destination; null makes SDL stretch the copy over
  // the whole target.
  if (destination) d = SDL_FRect{destination->x, destination->y, destination->w, destination->h};
  return SDL_RenderCopyF(renderer->sdl, texture->sdl, sdl_rect(source, &s), destination ? &d : nullptr) == 0;
}

void platform_sdl_renderer_present(platform_sdl_renderer* renderer) {
  if (renderer) SDL_RenderPresent(renderer->sdl);
}

// pitch counts bytes, not pixels: a rectangle 320 wide needs at least 320 * 4 = 1280. Read before
// presenting, because the back buffer's contents are undefined afterwards.
int platform_sdl_renderer_read_pixels(platform_sdl_renderer* renderer, const platform_sdl_rect* rect,
                                      uint32_t* pixels, int pitch) {
  SDL_Rect r;
  return renderer && pixels &&
         SDL_RenderReadPixels(renderer->sdl, sdl_rect(rect, &r), SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
}

platform_sdl_texture* platform_sdl_texture_create(platform_sdl_renderer* renderer, int width, int height,
                                                  char* error, size_t error_size) {
  SDL_Texture* t = renderer ? SDL_CreateTexture(renderer->sdl, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_STREAMING, width, height)
                            : nullptr;
  if (!t) {
    if (!renderer) SDL_SetError("no renderer");
    copy_error(error, error_size);
    return nullptr;
  }
  return new platform_sdl_texture{t, width, height};
}

void platform_sdl_texture_destroy(platform_sdl_texture* texture) {
  if (!texture) return;
  SDL_DestroyTexture(texture->sdl);
  delete texture;
}

// pitch describes the caller's rows, so a part of a larger picture can be sent by pointing pixels
// at its first pixel and keeping the picture's full pitch.
int platform_sdl_texture_update(platform_sdl_texture* texture, const platform_sdl_rect* rect,
                                const uint32_t* pixels, int pitch) {
  SDL_Rect r;
  return texture && pixels && SDL_UpdateTexture(texture->sdl, sdl_rect(rect, &r), pixels, pitch) == 0;
}

int platform_sdl_texture_set_linear(platform_sdl_texture* texture, int linear) {
  return texture &&
         SDL_SetTextureScaleMode(texture->sdl, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest) == 0;
}

int platform_sdl_texture_set_blend(platform_sdl_texture* texture, int blend) {
  return texture && SDL_SetTextureBlendMode(texture->sdl, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE) == 0;
}

void platform_sdl_texture_size(platform_sdl_texture* texture, int* width, int* height) {
  if (width) *width = texture ? texture->width : 0;
  if (height) *height = texture ? texture->height : 0;
}
