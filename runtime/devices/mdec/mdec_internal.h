// The MDEC's one state record and what its files share.
#pragma once
#include <cstdint>

#include "devices/mdec/mdec.h"

struct mdec_stats {
    uint32_t last_blocks;       // macroblocks (or monochrome blocks) of the last decode
    uint32_t blocks_started;
    uint32_t last_result;       // 1 complete; 2-7 the block that ran out of data
    uint32_t consumed;          // halfwords consumed by the last decode
    uint32_t available;         // halfwords available to it
    uint32_t dma_in_words;
    uint32_t out_words_read;
    uint32_t empty_reads;
};

enum : uint64_t { MDEC_NO_DECODE = uint64_t(-1000) };

struct mdec_state_record {
    uint32_t command;
    uint8_t bit15;
    uint8_t is_signed;
    uint8_t depth;              // 0 four-bit, 1 eight-bit, 2 24-bit, 3 15-bit
    uint8_t block;
    uint8_t busy;               // a command collects parameters
    uint8_t reserved_flag;
    uint8_t dma_in;
    uint8_t dma_out;
    uint32_t expected;
    uint32_t received;
    uint16_t* params;
    uint32_t params_cap;
    uint8_t luma[64];
    uint8_t chroma[64];
    int16_t scale[64];          // transposed, divided by 8
    uint8_t* out;
    uint32_t out_len;
    uint32_t out_pos;
    uint32_t out_cap;
    uint32_t status_latch;
    mdec_stats stats;
    uint32_t decode_count;
    // No decode before mdec_init runs either: 0 would read as a decode at guest time 0.
    uint64_t last_color_decode = MDEC_NO_DECODE;
};
extern mdec_state_record mdec_st;

inline bool mdec_output_waiting() { return mdec_st.out_pos < mdec_st.out_len; }

// Buffers grow by doubling and never shrink; false when memory runs out.
bool mdec_grow_params(uint32_t halfwords);
bool mdec_grow_output(uint32_t bytes);

// One decode command over the received parameters.
void mdec_decode();

// The 8 x 8 transform (coefficients to samples -128..127) and the colour conversion.
using mdec_transform_fn = void (*)(const int16_t coef[64], const int16_t scale[64], int8_t out[64]);
using mdec_rgb24x8_fn = void (*)(const int8_t y[8], const int8_t cr[8], const int8_t cb[8],
                                 int is_signed, uint8_t out[24]);
struct mdec_paths {
    mdec_transform_fn transform;
    mdec_rgb24x8_fn rgb24x8;
};
extern const mdec_paths mdec_plain_paths;
extern const mdec_paths mdec_vector_paths;
const mdec_paths& mdec_current_paths();

void mdec_transform_plain(const int16_t coef[64], const int16_t scale[64], int8_t out[64]);
void mdec_transform_vector(const int16_t coef[64], const int16_t scale[64], int8_t out[64]);
void mdec_rgb24x8_plain(const int8_t y[8], const int8_t cr[8], const int8_t cb[8], int is_signed,
                        uint8_t out[24]);
void mdec_rgb24x8_vector(const int8_t y[8], const int8_t cr[8], const int8_t cb[8], int is_signed,
                         uint8_t out[24]);
// One pixel to unsigned R, G, B (0-255).
void mdec_yuv_to_rgb(int y, int cr, int cb, int rgb[3]);
uint16_t mdec_rgb15(const int rgb[3], int is_signed, int bit15);

// Runs both self-tests on a candidate. Installs it when they pass; otherwise prints
// a FATAL line and keeps the plain forms. Returns 1 when the candidate is in use.
int mdec_install_fast_paths(const mdec_paths* candidate);
bool mdec_self_test_transform(mdec_transform_fn candidate);
bool mdec_self_test_colour(mdec_rgb24x8_fn candidate);
