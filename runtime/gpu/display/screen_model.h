/* Screen-model colour tables: every 15-bit VRAM colour mapped to 8-bit sRGB through
 * the response of a television (crt, composite, trinitron), or the identity. */
#ifndef MORVELANT_GPU_SCREEN_MODEL_H
#define MORVELANT_GPU_SCREEN_MODEL_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum { SCREEN_MODEL_RAW = 0, SCREEN_MODEL_CRT = 1, SCREEN_MODEL_COMPOSITE = 2,
       SCREEN_MODEL_TRINITRON = 3 };

/* 32768 entries of red, green, blue, then a flag byte set only for the identity. */
#define SCREEN_TABLE_ENTRIES 32768u
#define SCREEN_TABLE_BYTES (SCREEN_TABLE_ENTRIES * 3u + 1u)

typedef struct ScreenModelParams {
    int model;
    double strength; /* negative: the model's default */
} ScreenModelParams;

/* A table from malloc (free with screen_table_free), or null when it cannot be had.
 * Null params or model 0 give the identity table. */
uint8_t* screen_table_build(const ScreenModelParams* params);
void screen_table_free(uint8_t* table);
void screen_table_lookup(const uint8_t* table, uint16_t pixel, uint8_t* r, uint8_t* g, uint8_t* b);
int screen_table_is_identity(const uint8_t* table);
/* "raw", "crt", "composite", "trinitron" (exact case): 1 and *model; else 0. */
int screen_model_from_name(const char* text, int* model);

/* 3x3 row-major matrices. primaries: x, y of red, green, blue; white: x, y. */
void rgb_to_xyz_matrix(const double primaries[6], const double white[2], double out[9]);
/* 0 when the matrix is singular (out unchanged). */
int mat3_inverse(const double m[9], double out[9]);
void mat3_multiply(const double a[9], const double b[9], double out[9]);
/* Source RGB to target RGB through XYZ (both spaces share their white point). */
void screen_conversion_matrix(const double src_primaries[6], const double src_white[2],
                              const double dst_primaries[6], const double dst_white[2],
                              double out[9]);

#ifdef __cplusplus
}
#endif
#endif
