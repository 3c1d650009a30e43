/* Value codes shared by game.toml, settings.toml and the host shell: the
 * internal-resolution code, the aspect ratio, the movie filter and the pad mode. */
#ifndef VT_CONFIG_DISPLAY_CODES_H
#define VT_CONFIG_DISPLAY_CODES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Internal-resolution codes: -(100 + N) for N times the console's picture,
 * 1 native, a fixed output height or a number of lines (2..8640), -1 match the
 * display, -2 auto; 0 means no value was given. */
enum {
    INTERNAL_RES_NOT_GIVEN = 0,
    INTERNAL_RES_NATIVE = 1,
    INTERNAL_RES_DISPLAY = -1,
    INTERNAL_RES_AUTO = -2,
    INTERNAL_RES_MAX_LINES = 8640,
};

typedef struct internal_resolution_name {
    const char* name;  /* lower case */
    const char* label; /* as menus show it */
    int32_t code;
} internal_resolution_name;

enum { INTERNAL_RESOLUTION_NAME_COUNT = 41 };
/* "1x".."32x", "native", "720p", "1080p", "1440p", "4k", "5k", "8k", "display", "auto". */
extern const internal_resolution_name internal_resolution_names[INTERNAL_RESOLUTION_NAME_COUNT];

/* 1 with the code when `text` is a table name (A-Z in the input match their
 * lower case) or a decimal number of lines 2..8640; 0 otherwise (also NULL). */
int parse_internal_resolution_name(const char* text, int32_t* code);

/* 1 with W and H when `text` is "W:H", both 1..99, from 4:3 to 32:9 inclusive. */
int parse_aspect_ratio(const char* text, int32_t* width, int32_t* height);

enum { FMV_FILTER_NEAREST = 0, FMV_FILTER_BILINEAR = 1, FMV_FILTER_SHARP = 2, FMV_FILTER_BICUBIC = 3 };
/* 1 with the code for "nearest", "bilinear", "sharp" or "bicubic" (exact). */
int parse_fmv_filter(const char* text, uint32_t* code);

enum { PAD_MODE_ANALOG = 1, PAD_MODE_DIGITAL = 2 };
/* Settings reading, any letter case: "analog" and "hybrid" are analog, "digital"
 * digital, anything else `fallback`. */
uint32_t parse_pad_mode(const char* text, uint32_t fallback);

/* The fast-forward speed setting: 4.0 when not finite, else 1.0..5.0 to one decimal. */
double clamp_fast_forward_speed(double x);

#ifdef __cplusplus
}

#include <string>

/* game.toml reading: as parse_pad_mode, but "hybrid" (any case) is refused with
 * a std::runtime_error, since that policy belongs to the game's mods. */
uint32_t check_pad_mode_selectable(const std::string& text, uint32_t fallback);
#endif

#endif
