/* Element records of game.toml's guest-site tables: single instructions given
 * with the word that must stand there, and the fields each kind carries. */
#ifndef VT_CONFIG_SITE_RECORDS_H
#define VT_CONFIG_SITE_RECORDS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// [[recompiler.patch]]
struct recompiler_patch {
    std::string id;
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::uint32_t replacement = 0;
    std::string note;
};

// Carries no callback of its own: the text sits in instruction_hook, so one hook's sites all share
// it.
struct instruction_hook_site {
    std::uint32_t address = 0;
    std::uint32_t word = 0;
};

// [[recompiler.instruction_hook]]
struct instruction_hook {
    std::string callback;
    std::vector<instruction_hook_site> sites;
};

// A guest instruction given with the word that must stand there.
struct guest_word_site {
    // The aliases below are other names for this one type, not separate types: a field added here
    // appears in all four kinds of record, and functions cannot be overloaded to tell them apart.
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
};

using signed_x_bound = guest_word_site;  // [[widescreen.signed_x_bound]]
using packed_x_site = guest_word_site;
using cull_angle_site = guest_word_site;
using horizontal_slt_site = guest_word_site;

struct masked_reject_site {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::uint32_t reject_mask = 0;
};

struct cull_keep_site {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::uint32_t result = 0;
};

// Choices for cull_scale_site::operand, matching the rs and rt instruction fields. A record left
// at its default selects rt.
enum : std::uint32_t { CULL_OPERAND_RS = 0, CULL_OPERAND_RT = 1 };

struct cull_scale_site {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::uint32_t operand = CULL_OPERAND_RT;
    std::uint32_t half_extent = 0;
};

struct yaw_cone_site {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::uint32_t full_turn = 0;
};

// [[widescreen.cull.sxy]]: an AND chain folding vertex screen positions.
struct sxy_site {
    // Derived from the entry's kind: 3 for tri, 4 for quad. parse_sxy_sites returns a record only
    // when the three vectors below have exactly this length, and index i in each of them describes
    // the same AND.
    std::uint32_t vertex_count = 0;
    std::vector<std::uint32_t> fold_addresses;
    std::vector<std::uint32_t> fold_expected;
    // General register numbers 1..31, all distinct, none of them the register the fold is built
    // in.
    std::vector<std::int32_t> vertex_regs;
    // Lies 4 to 16 bytes after the last fold address.
    std::uint32_t consumer_address = 0;
    std::uint32_t consumer_expected = 0;
};

struct aspect_cone_site {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::int32_t cosine_threshold = 0;
    // The unset mark is -1 because 0 is itself a register number, $zero.
    std::int32_t object_reg = -1;  // -1: not set, the cone's register applies
    std::int32_t x_reg = -1;
    std::int32_t z_reg = -1;
    std::int32_t y_reg = -1;
    bool queue_guard = true;
};

// [widescreen.cull.aspect_cone]
struct aspect_cone {
    std::vector<aspect_cone_site> sites;
    std::uint32_t forward_addr = 0;
    // Index 1 is Z and index 2 is Y, the same X, Z, Y order as the register fields below.
    std::array<std::int32_t, 3> forward_offsets{0, 2, 4};  // X, Z, Y
    std::int32_t object_type_offset = 0;
    std::int32_t object_reg = 0;
    std::int32_t x_reg = 0;
    std::int32_t z_reg = 0;
    std::int32_t y_reg = 0;
    std::int32_t hysteresis_pixels = 0;
    std::int32_t queue_reserve = 0;
    std::array<std::uint32_t, 3> queue_count_addrs{};
    std::array<std::int32_t, 3> queue_capacities{};
    std::array<std::uint32_t, 3> queue_type_masks{};
};

// [[draw_distance.clamp]]
struct draw_distance_clamp {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::int32_t reg = 0;
    std::int32_t max = 0;
};

// [[mod_immediate.sites]]
struct mod_immediate_site {
    std::uint32_t address = 0;
    std::uint32_t expected = 0;
    std::uint32_t group = 0;
    // Each value is 16 bits wide, like the immediate field of a MIPS instruction.
    std::vector<std::uint16_t> values;
};

#endif
