/* The one PNG writer of the program (screenshots, debug pictures, texture dumps): 8-bit
 * RGB or RGBA rows in one IDAT of stored deflate blocks, so no compression is done and
 * every reader decodes it. */
#ifndef MORVELANT_PNG_WRITE_H
#define MORVELANT_PNG_WRITE_H
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Rows top first, back to back, bytes_per_pixel 4 (RGBA) or else 3 (RGB). True when the
 * stream was flushed with its error indicator clear; false on allocation failure too
 * (the file then holds the signature and header only). Never closes the stream. */
bool write_png(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, int bytes_per_pixel);
/* The same writer: 1 on success, 0 on failure. */
int png_write_image(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, int bytes_per_pixel);
/* One chunk: length, type, data, CRC-32 over type and data. */
void png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length);
/* The table-driven CRC step, without the initial and final inversions. */
uint32_t png_crc32_update(uint32_t crc, const uint8_t* data, size_t length);
uint32_t png_crc_update(uint32_t crc, const uint8_t* data, size_t length);
/* Adler-32 of the bytes (zlib's). */
uint32_t png_adler32(const uint8_t* data, size_t length);

#ifdef __cplusplus
}
#endif
#endif
