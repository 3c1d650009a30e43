// Pictures written by the debug commands: RGB rows into a PNG inside the debug output
// folder, and the conversions of the renderer's 32-bit pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace debug_detail {

// Writes width x height RGB rows to the given path; null on success, else the error text
// (the path refusal, "cannot open file" or "png encode failed").
const char* write_rgb_png(const char* path, const uint8_t* rgb, uint32_t width, uint32_t height);
// 0x00RRGGBB pixels into RGB bytes; with `alpha` the top byte as grey.
bool argb_to_rgb(const uint32_t* pixels, size_t count, std::vector<uint8_t>* rgb, bool alpha = false);

// The CPU copy of VRAM brought up to date before it is read (the OpenGL renderer draws
// on the card).
void sync_cpu_vram();

// The native-wide extra width (both sides); 0 while no wide game frame exists.
int native_wide_extra();
// The widescreen picture of the displayed area: null on success, else the error text.
const char* capture_wide_png(const char* path, int* width, int* height);

}  // namespace debug_detail
