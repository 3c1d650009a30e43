/* The renderer interface table: a name and 64 slots in a fixed order. All drawing and
 * all VRAM traffic leave the GPU through it. Coordinates arrive with the draw offset
 * applied; 15-bit colours are VRAM 5:5:5 values, 24-bit colours 0xBBGGRR; the texpage
 * is the GP0 texture-page attribute; palette x/y are the CLUT's VRAM coordinates.
 * Sprites carry the rectangle flip (RENDERER_FLIP_X, RENDERER_FLIP_Y): a flipped axis
 * reads its texels backwards from the given corner (u, u - 1, u - 2 ...).
 * An empty slot is a null pointer. */
#ifndef MORVELANT_GPU_RENDERER_OPS_H
#define MORVELANT_GPU_RENDERER_OPS_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Defines the function-pointer table that carries state changes, drawing, VRAM access and display
   output to one renderer. A forwarder fetches the current table with renderer_ops() and calls
   through a slot; forwarders of optional slots test the pointer first. Sprite slots take position,
   texels, palette and flip but no colour, mask or blend argument, so that state has to be set
   through its own slots before the draw call. The flip values are separate bits, so 3 flips both
   axes. The assertions at the end pin the table's layout whenever a C++ file includes it. */
enum { RENDERER_FLIP_X = 1, RENDERER_FLIP_Y = 2 };

/* The number beside a member is its slot index, and its position is one pointer further on because
   name comes first. Inserting, removing or moving a member shifts the slots after it and breaks
   any table filled by position, so the numbers, RENDERER_SLOT_COUNT and the assertions have to
   change together. Members left out at the end of a brace initialiser become null, which counts as
   empty. */
typedef struct RendererOps {
    const char* name;
    void (*init)(uint16_t* vram);                    /* 0 */
    void (*set_scale)(int scale);                    /* 1 */
    int (*scale)(void);                              /* 2 */
    void (*set_texture_filter)(int mode);            /* 3 */
    int (*texture_filter)(void);                     /* 4 */
    void (*set_semi_transparency)(int on, int mode); /* 5 */
    void (*set_mask)(int set_bit, int check_bit);    /* 6 */
    void (*set_texture_window)(uint32_t word);       /* 7 */
    void (*set_color)(int r, int g, int b, int raw); /* 8 */
    void (*set_geometry_correction)(int on);         /* 9 */
    void (*set_prim_class)(int prim_class);          /* 10 */
    /* An empty slot here also answers a question: renderer_has_draw_band() reports whether the
       pointer is set. */
    void (*set_draw_band)(int lo, int hi, int flag); /* 11 */
    /* The cells arrive as an untyped pointer, so their layout is an agreement between caller and
       renderer that the compiler cannot check. */
    void (*set_sky_map)(int rows, int columns, uint32_t steps, int angle, int height,
                        const void* cells, int flag);                                    /* 12 */
    void (*set_sky_texture)(int width, int height, int horizon_row, const void* pixels); /* 13 */
    void (*set_sprite_depth)(float tag);                                                 /* 14 */
    void (*set_sky_period)(int ms, int mode);                                            /* 15 */
    void (*set_vertex_depths)(int kind, float d0, float d1, float d2);                   /* 16 */
    void (*set_vertex_aux)(float a0, float a1, float a2);                                /* 17 */
    void (*set_vertex_tags)(uint64_t t0, uint64_t t1, uint64_t t2);                      /* 18 */
    void (*set_object_plane)(float value, float a, float b, float c, float d);           /* 19 */
    void (*set_object_scale)(float a, float b);                                          /* 20 */
    /* The array may be a local of the forwarder, as in renderer_set_object_transform_8, so a
       renderer that needs the values after returning must copy them. That path sends eight values,
       two zeros and kind 0. */
    void (*set_object_transform)(const float* ten_values, int kind);                     /* 21 */
    void (*set_object_pose)(const float* eight_values);                                  /* 22 */
    void (*set_object_tilt)(float a, float b);                                           /* 23 */
    void (*set_vertex_positions)(const float* nine_values);                              /* 24 */
    void (*set_view_tilt)(double angle, double period, double centre_x, double centre_y,
                          double focal_x, double focal_y);                          /* 25 */
    void (*set_precise_xy)(int on, int x0, int y0, int x1, int y1, int x2, int y2); /* 26 */
    /* The forwarder passes w values on as they came, including zero or negative ones with on set,
       so a renderer cannot assume they are fit to divide by. */
    void (*set_perspective_w)(int on, float w0, float w1, float w2);                /* 27 */
    void (*set_dither)(int on);                                                     /* 28 */
    void (*fill_rect)(int x, int y, int w, int h, uint16_t color);                  /* 29 */
    void (*copy_rect)(int sx, int sy, int dx, int dy, int w, int h);                /* 30 */
    void (*draw_flat_triangle)(int x0, int y0, int x1, int y1, int x2, int y2,
                               uint16_t color); /* 31 */
    void (*draw_shaded_triangle)(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                                 int y2, uint16_t c2); /* 32 */
    void (*draw_textured_triangle)(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                   int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                                   int texpage); /* 33 */
    /* Unlike the sprite slots, this one carries its modulation with it: a 24-bit colour for each
       vertex and its own raw flag. */
    void (*draw_shaded_textured_triangle)(int x0, int y0, int u0, int v0, uint32_t c0, int x1,
                                          int y1, int u1, int v1, uint32_t c1, int x2, int y2,
                                          int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                          int texpage, int raw);   /* 34 */
    void (*draw_rect)(int x, int y, int w, int h, uint16_t color); /* 35 */
    /* The software renderer maps one texel to each native pixel by taking u + w and v + h as the
       end of the texel range. */
    void (*draw_sprite)(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage,
                        int flip); /* 36 */
    /* The software renderer takes u1 and v1 as exclusive ends: u0 = 0, u1 = 16 and w = 32 show 16
       texels, each two native pixels wide. Mirroring is asked for through flip, with u0 still the
       texel at the given corner. */
    void (*draw_sprite_uv)(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                           int texpage, int flip);                                       /* 37 */
    /* Both end points belong to the line in the software renderer, so equal ends still give one
       point. */
    void (*draw_line)(int x0, int y0, int x1, int y1, uint16_t color);                   /* 38 */
    void (*draw_shaded_line)(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);  /* 39 */
    int (*render_display)(uint32_t* out, int stride, int x, int y, int w, int h);        /* 40 */
    int (*render_display_hires)(uint32_t* out, int stride, int x, int y, int w, int h);  /* 41 */
    void (*vram_write_pixel)(int x, int y, uint16_t value);                              /* 42 */
    uint16_t (*vram_read)(int x, int y);                                                 /* 43 */
    void (*vram_upload)(int x, int y, int w, int h, const uint16_t* src);                /* 44 */
    void (*vram_transfer_out)(int x, int y, int w, int h, uint16_t* dst);                /* 45 */
    void (*set_draw_area)(int x1, int y1, int x2, int y2);                               /* 46 */
    void (*get_draw_area)(int* x1, int* y1, int* x2, int* y2);                           /* 47 */
    void (*set_draw_offset)(int x, int y);                                               /* 48 */
    void (*set_wide_width)(int width, int margin);                                       /* 49 */
    void (*set_wide_source)(int on, int shift, int left_clip, int right_clip);           /* 50 */
    void (*begin_wide_target)(int display_x);                                            /* 51 */
    void (*end_wide_target)(void);                                                       /* 52 */
    void (*wide_fill_rows)(int display_x, int y, int h, uint16_t value);                 /* 53 */
    void (*wide_fill_bands)(int display_x, int y, int h, uint16_t value, int flags);     /* 54 */
    void (*capture_copy_rows)(int sx, int sy, int dx, int dy, int h);                    /* 55 */
    void (*capture_copy_rect)(int origin, int sx, int sy, int dx, int dy, int w, int h); /* 56 */
    /* The forwarder returns 0 when this slot is empty, so a 0 from the renderer looks the same to
       the caller; renderer_has_wide_display() tells the two apart. */
    int (*render_wide_display)(uint32_t* out, int stride, int display_x, int y, int h);  /* 57 */
    /* With an empty slot the forwarder returns 0 and writes neither width_out nor height_out, so
       callers must not read them after a 0 unless they set them beforehand. */
    int (*wide_dump_full)(uint32_t* out, int capacity, int* width_out, int* height_out,
                          int display_x);                                          /* 58 */
    void (*set_vertex_pairs)(int a0, int b0, int a1, int b1, int a2, int b2);      /* 59 */
    /* Holds index 60 so that the slots after it keep 61 to 63; it has to stay even though it takes
       no data. */
    void (*reserved_60)(void);                                                     /* 60 */
    void (*note_vram_write)(int kind, int x, int y, int w, int h, int sx, int sy); /* 61 */
    void (*set_transfer_active)(int on);                                           /* 62 */
    void (*wide_copy)(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k,
                      int l); /* 63 */
} RendererOps;

/* Counts function slots only; name is the extra pointer added in the size check. */
#define RENDERER_SLOT_COUNT 64

#ifdef __cplusplus
/* With 8-byte pointers the table is 65 * 8 = 520 bytes. A member added or dropped without a
   matching change to the count stops the build. */
static_assert(sizeof(RendererOps) == sizeof(void*) * (1 + RENDERER_SLOT_COUNT),
              "RendererOps is a name and 64 slots");
/* Slot n starts at n + 1 pointers, so slot 63 starts at 64. */
static_assert(offsetof(RendererOps, wide_copy) == sizeof(void*) * 64, "slot 63 is last");
/* Pins a point inside the table, because an insertion balanced by a removal further down would
   leave the total size unchanged. The order between pinned slots rests on the numbers beside the
   members. */
static_assert(offsetof(RendererOps, fill_rect) == sizeof(void*) * 30, "slot 29 is fill_rect");
static_assert(offsetof(RendererOps, render_display) == sizeof(void*) * 41, "slot 40");
#endif

#ifdef __cplusplus
}
#endif
#endif
