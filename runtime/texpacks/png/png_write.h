/* The one PNG writer of the program (screenshots, debug pictures, texture dumps): 8-bit
 * RGB or RGBA rows in one IDAT of stored deflate blocks, so no compression library is
 * needed and every reader decodes it. */
#ifndef MORVELANT_PNG_WRITE_H
#define MORVELANT_PNG_WRITE_H
#include <stdint.h>
#include <stdio.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Rows top first, back to back, bytes_per_pixel 3 (RGB) or 4 (RGBA). True when the
 * stream's error indicator is clear at the end; false on allocation failure too (the
 * file then holds the signature and header only). Never closes the stream. */
bool write_png(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, int bytes_per_pixel);
/* One chunk: length, type, data, CRC-32 over type and data. */
void png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length);
/* The table-driven CRC step, without the initial and final inversions. */
uint32_t png_crc32_update(uint32_t crc, const uint8_t* data, size_t length);

#ifdef __cplusplus
}
#endif
#endif
