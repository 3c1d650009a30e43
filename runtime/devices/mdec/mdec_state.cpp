// Section 15 of the save state (the MDEC with its waiting parameters and output) and
// the movie-activity query.
#include "core/time/sched.h"
#include "devices/state_io.h"
#include "devices/mdec/mdec_internal.h"

namespace {

constexpr uint32_t VERSION = 2;
constexpr uint32_t MAX_HALFWORDS = 0x400000;
constexpr uint32_t MAX_OUTPUT = 0x800000;
static_assert(MDEC_STATE_MAX_SIZE == MDEC_STATE_HEADER + 2 * MAX_HALFWORDS + MAX_OUTPUT);
// These offsets follow from the write order in mdec_save_state: 16 bytes of head, 32 of
// statistics, 12 for position and padding, 8 flags, 128 of quantisation tables and 128 of scale
// table make 324. A field added or moved there must be matched here and in the load.
constexpr uint32_t OFF_PARAMS_COUNT = 324;
constexpr uint32_t OFF_DEPTH = 62;
constexpr uint32_t OFF_BLOCK = 63;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

extern "C" {

// Changes with the waiting data, so it must be asked for again before each save. 0 stands for a
// size beyond 32 bits.
uint32_t mdec_state_size(void) {
    const uint64_t n = uint64_t(MDEC_STATE_HEADER) + 2ull * mdec_st.received + mdec_st.out_len;
    return n > 0xFFFFFFFFu ? 0 : uint32_t(n);
}

// The buffer must hold mdec_state_size() bytes, with no decoder activity between the two calls.
void mdec_save_state(uint8_t* buffer) {
    state_writer w{buffer};
    w.u32(VERSION);
    w.u32(mdec_st.command);
    w.u32(mdec_st.expected);
    w.u32(mdec_st.status_latch);
    const mdec_stats& s = mdec_st.stats;
    for (uint32_t v : {s.last_blocks, s.blocks_started, s.last_result, s.consumed, s.available,
                       s.dma_in_words, s.out_words_read, s.empty_reads})
        w.u32(v);
    w.u32(mdec_st.out_pos);
    // Eight filler bytes that the load skips; they keep the flags at offset 60.
    w.u64(0);
    for (uint8_t f : {mdec_st.bit15, mdec_st.is_signed, mdec_st.depth, mdec_st.block, mdec_st.busy,
                      mdec_st.reserved_flag, mdec_st.dma_in, mdec_st.dma_out})
        w.u8(f);
    w.bytes(mdec_st.luma, 64);
    w.bytes(mdec_st.chroma, 64);
    for (int16_t v : mdec_st.scale) w.u16(uint16_t(v));
    w.u32(mdec_st.received);
    w.u32(mdec_st.out_len);
    const uint64_t now = sched_now();
    const uint64_t last = mdec_st.last_color_decode;
    // Stored as an age in cycles, not a time, so that it can be applied to whatever the clock
    // reads at loading. All ones means no colour decode.
    w.u64(last == MDEC_NO_DECODE || last > now ? ~0ull : now - last);
    for (uint32_t i = 0; i < mdec_st.received; ++i) w.u16(mdec_st.params[i]);
    w.bytes(mdec_st.out, mdec_st.out_len);
}

// Beyond the sizes, a depth or block number that cannot come from a command word is
// refused: either would spill into the neighbouring status bits.
int mdec_check_state(const uint8_t* buffer, uint32_t size) {
    if (!buffer || size < MDEC_STATE_HEADER) return 0;
    const uint32_t version = le32(buffer);
    const uint32_t expected = le32(buffer + 8);
    const uint32_t read_pos = le32(buffer + 48);
    const uint32_t r = le32(buffer + OFF_PARAMS_COUNT);
    const uint32_t l = le32(buffer + OFF_PARAMS_COUNT + 4);
    if (version != 1 && version != 2) return 0;
    // The read position may equal the output length but not pass it, or the count of waiting bytes
    // would wrap.
    if (r > MAX_HALFWORDS || expected > MAX_HALFWORDS || l > MAX_OUTPUT || l < read_pos) return 0;
    if (buffer[OFF_DEPTH] > 3 || buffer[OFF_BLOCK] > 7) return 0;
    // The header test above keeps the subtraction from wrapping. Extra bytes after the section are
    // accepted.
    return size - MDEC_STATE_HEADER >= 2ull * r + l;
}

// The fields are read in exactly the order mdec_save_state writes them, since the reader simply
// moves forward.
int mdec_load_state(const uint8_t* buffer, uint32_t size) {
    if (!mdec_check_state(buffer, size)) return 0;
    const uint32_t version = le32(buffer);
    const uint32_t expected = le32(buffer + 8);
    const uint32_t r = le32(buffer + OFF_PARAMS_COUNT);
    const uint32_t l = le32(buffer + OFF_PARAMS_COUNT + 4);
    // Grow first: a section the buffers cannot hold is refused before anything changes.
    uint32_t params = expected > r ? expected : r;
    // Room is made for expected as well as received halfwords, because a half-collected command
    // goes on filling the buffer without a capacity check. Failure may leave a larger buffer, but
    // the decoder's state is untouched.
    if (!mdec_grow_params(params ? params : 1) || !mdec_grow_output(l ? l : 1)) return 0;
    state_reader rd{buffer + 4};
    mdec_st.command = rd.u32();
    mdec_st.expected = rd.u32();
    mdec_st.status_latch = rd.u32();
    mdec_stats& s = mdec_st.stats;
    for (uint32_t* f : {&s.last_blocks, &s.blocks_started, &s.last_result, &s.consumed, &s.available,
                        &s.dma_in_words, &s.out_words_read, &s.empty_reads})
        *f = rd.u32();
    mdec_st.out_pos = rd.u32();
    rd.skip(8);
    for (uint8_t* f : {&mdec_st.bit15, &mdec_st.is_signed, &mdec_st.depth, &mdec_st.block, &mdec_st.busy,
                       &mdec_st.reserved_flag, &mdec_st.dma_in, &mdec_st.dma_out})
        *f = rd.u8();
    rd.bytes(mdec_st.luma, 64);
    rd.bytes(mdec_st.chroma, 64);
    for (int16_t& v : mdec_st.scale) v = int16_t(rd.u16());
    mdec_st.received = rd.u32();
    mdec_st.out_len = rd.u32();
    const uint64_t since = rd.u64();
    const uint64_t now = sched_now();
    // In version 1 an age of 1000 also means no decode. An age greater than the clock would place
    // the decode before guest time 0, so it counts as none; otherwise 500 at clock 2000 gives
    // 1500.
    const bool none = since == ~0ull || (version == 1 && since == 1000) || since > now;
    mdec_st.last_color_decode = none ? MDEC_NO_DECODE : now - since;
    for (uint32_t i = 0; i < r; ++i) mdec_st.params[i] = rd.u16();
    rd.bytes(mdec_st.out, l);
    return 1;
}

// Half a hundredth is added as tolerance: n = 0 still covers 169,344 cycles, and n = 2 covers
// 846,720. The product is formed in 64 bits, so a large n cannot wrap. A decode time ahead of the
// clock counts as inactive.
int mdec_active_within(uint32_t n) {
    const uint64_t now = sched_now();
    const uint64_t last = mdec_st.last_color_decode;
    if (last == MDEC_NO_DECODE || now < last) return 0;
    return uint64_t(n) * MDEC_CYCLES_PER_CENTISECOND + MDEC_CYCLES_PER_CENTISECOND / 2 >= now - last;
}

double mdec_seconds_since_decode(void) {
    const uint64_t now = sched_now();
    const uint64_t last = mdec_st.last_color_decode;
    if (last == MDEC_NO_DECODE || now < last) return 1e9;
    // The divisor is 33,868,800 cycles, one guest second.
    return double(now - last) / (100.0 * MDEC_CYCLES_PER_CENTISECOND);
}

}  // extern "C"
