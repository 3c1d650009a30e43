/* Probe lighting's records: the 72-byte face (also the level dump's record), the light
 * card and the capture slot, with the pose arithmetic they share. */
#ifndef MORVELANT_DDGI_FACE_H
#define MORVELANT_DDGI_FACE_H
#include <stddef.h>
#include <stdint.h>

#include "devices/gte/gte.h"
#include "gpu/renderer/probe_lighting_services.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef gte_view gte_pose;

enum { DDGI_FACE_TEXTURED = 1, DDGI_FACE_SEMI = 2, DDGI_FACE_RAW = 4 };

typedef struct ddgi_face {
    float world[3][3];
    int16_t screen[3][2];
    uint8_t uv[3][2];
    uint8_t colour[3][3];
    uint8_t zero63;
    uint16_t clut, page;
    uint8_t flags;
    uint8_t zero69[3];
} ddgi_face;

enum {
    DDGI_CARD_SEMI = 1,
    DDGI_CARD_RAW = 2,
    DDGI_CARD_BLOB = 4,
    DDGI_CARD_SECOND_MARK = 8,
    DDGI_CARD_SPRITE = 16
};

typedef struct ddgi_card {
    float centre[3], half_u[3], half_v[3];
    float depth;
    int16_t u0, v0, u1, v1;
    uint8_t red, green, blue;
    uint16_t clut, page;
    uint8_t flags;
    float light_weight;
    float pivot[3];
    float sprite_size;
    uint64_t extra;
    uint32_t kind;
    float coverage, blended;
    float mean[3];
    float tight[4], loose[4];
    uint32_t mask[32];
} ddgi_card;

/* A slot keeps what one pose's frame copies out, no more. */
enum { DDGI_SLOT_TRIANGLES = 13000, DDGI_SLOT_CARDS = 4096 };

typedef struct ddgi_capture_slot {
    ddgi_face* triangles;
    int count, capacity;
    ddgi_card* cards;
    int card_count, card_capacity;
    float flash_luma, flash_rgb[3], flash_x, flash_y;
    uint32_t pose;
    int32_t area_x0, area_y0, area_x1, area_y1, offset_x, offset_y;
    double sky_angle;
} ddgi_capture_slot;

/* Projects a world point; 0 when it lies behind the eye or out of range. */
int ddgi_project_point(const gte_pose* pose, const double p[3], double* sx, double* sy, double* depth);
/* The rotation's inverse (values / 4096), row-major; the matrix itself when singular. */
void ddgi_pose_inverse(const gte_pose* pose, double out[9]);
void ddgi_pose_origin(const gte_pose* pose, double out[3]);
void ddgi_camera_position(const gte_pose* pose, double out[3]);

#ifdef __cplusplus
}
static_assert(sizeof(ddgi_face) == 72, "a face is 72 bytes");
static_assert(offsetof(ddgi_face, screen) == 36 && offsetof(ddgi_face, uv) == 48, "face corners");
static_assert(offsetof(ddgi_face, colour) == 54 && offsetof(ddgi_face, clut) == 64, "face colours");
static_assert(offsetof(ddgi_face, page) == 66 && offsetof(ddgi_face, flags) == 68, "face material");
#endif
#endif
