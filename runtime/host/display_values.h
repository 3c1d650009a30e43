/* Display value rules of the host: the render scale for an internal-resolution choice,
 * the supersample and field-of-view texts, the packed display-aspect word and two small
 * text helpers. */
#ifndef MORVELANT_HOST_DISPLAY_VALUES_H
#define MORVELANT_HOST_DISPLAY_VALUES_H
#include <cstdint>

/* The menu label of the code's row; null when no row has it. */
const char* internal_resolution_label(int32_t code);
int32_t resolution_base_scale(int32_t code, int32_t reference_lines, int32_t display_lines, int32_t max_scale);
int32_t internal_scale_for(int32_t code, int32_t reference_lines, int32_t display_lines, int32_t max_scale,
                           int32_t supersample, int32_t cap_lines);
/* Permille 1000..4000, 0 when refused ("1.5", "2x"). */
int32_t parse_supersample(const char* text);
bool fov_scale_valid(double v);
bool parse_fov_scale(const char* text, double* out);
/* Bit 31 the adaptive flag, 30..16 the numerator, 15..0 the denominator. */
uint32_t pack_display_aspect(uint32_t numerator, uint32_t denominator, bool adaptive);
void host_publish_display_aspect(uint32_t numerator, uint32_t denominator, bool adaptive);
uint32_t host_display_aspect_word();
int32_t hex_digit_value(char ch);
uint32_t env_unsigned(const char* name, uint32_t fallback);

#endif
