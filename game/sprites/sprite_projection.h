/* Flat sprites captured where four of the game's draw routines have just projected an
 * object: depth, precise screen place, projected size and, for the fourth routine, the
 * frame's texture insets, key word, glow and materials. Reads guest memory only. */
#ifndef VANTORQUE_GAME_SPRITES_SPRITE_PROJECTION_H
#define VANTORQUE_GAME_SPRITES_SPRITE_PROJECTION_H
#include <array>
#include <cstdint>
#include <vector>

#include "core/cpu/cpu_state.h"

namespace vantorque::sprites {

struct SpriteProjection {
    int32_t z;
    int32_t x;  // 16.16, widened
    int32_t y_fraction;
    uint8_t position_valid;
    int32_t y;  // 16.16
    int32_t width, height;  // 16.16 pixels
    uint8_t rederived, spare[3];
    uint8_t extent_valid;
    int32_t first_pixels, second_pixels;
    uint8_t pixels_valid;
    int32_t stored_depth, remapped_depth, ordered_depth;
    int32_t band;
    uint8_t band_valid, band_spare[3];
    float uv_inset[4];
    uint32_t key;
    float glow_radius;
    float material[2];
    uint8_t kind_code;
};

// An operand: a non-zero low byte names a register, else the word at sp + the high byte.
using Operand = uint16_t;
constexpr Operand reg(uint32_t r) { return Operand(r); }
constexpr Operand stack(uint32_t offset) { return Operand(offset << 8); }

struct SpriteCaptureSite {
    uint32_t pc;
    uint32_t depth_reg;
    uint32_t use_pc, second_use_pc;  // 0: none
    Operand x, y;
    int kind;
    uint32_t distance_reg;
    bool slim;
};

const SpriteCaptureSite* capture_site(uint32_t pc);
const std::array<SpriteCaptureSite, 4>& capture_sites();

SpriteProjection capture_sprite_projection(cpu_state* ctx, const SpriteCaptureSite& site);
void correct_distance_register(cpu_state* ctx, const SpriteCaptureSite& site);

/* One row of the game's frame tables: what identifies an animation frame and its two
 * sets of inset bytes (left, top, right, bottom). */
struct FrameRow {
    uint32_t header, data;
    uint8_t width, height;
    int8_t set1[4], set2[4];
};

enum Group { kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kGroups };

// The single rows the key word is classified by: which header selects each.
enum class Select : uint8_t { header, header_u4, header_u4_or_1, low24, p3 };
struct SingleRow {
    uint32_t key;
    Select select;
    FrameRow row;
};

struct FrameTables {
    std::array<std::vector<FrameRow>, kGroups> groups;
    std::vector<SingleRow> singles;
    FrameRow glow;  // the row frame 64 is compared with in the glow test
};
// The game's rows as far as they are known here; tests install their own.
FrameTables& frame_tables();
void reset_frame_tables();

struct FrameWord {
    uint32_t word;
    bool valid;
};
FrameWord frame_record_word(cpu_state* ctx, uint32_t record, uint32_t header);
bool frame_record_matches(cpu_state* ctx, uint32_t record, uint32_t header, const FrameRow& row);

struct UvInset {
    float inset[4];
    bool special_row;
};
UvInset sprite_uv_inset(int code, uint32_t header, int width, int height, int animation, uint32_t data_word,
                        uint32_t frame_counter, bool special);

}  // namespace vantorque::sprites

#endif
