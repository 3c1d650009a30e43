// The MDEC's registers: the data port with its command and parameter collection,
// the control register, the status register, output reads and the DMA ends.
#include <cstdlib>
#include <cstring>

#include "core/bus/io.h"
#include "devices/mdec/mdec_internal.h"

mdec_state_record mdec_st;
static_assert(sizeof(mdec_stats) == 32, "the eight statistics are read as one block");

namespace {

constexpr uint32_t PARAMS_FIRST = 256;     // halfwords
constexpr uint32_t OUTPUT_FIRST = 4096;    // bytes

// Doubles from the current capacity, or from first: a need of 600 with first = 256 gives 1024. The
// count is 64 bits wide so that doubling cannot wrap. On failure the old buffer, its contents and
// its capacity stay in force.
template <typename T>
bool grow(T*& buf, uint32_t& cap, uint32_t need, uint32_t first) {
    // The pointer test makes even a need of zero allocate the first buffer.
    if (need <= cap && buf) return true;
    uint64_t n = cap ? cap : first;
    while (n < need) n *= 2;
    if (n > 0xFFFFFFFFu) return false;
    void* p = std::realloc(buf, size_t(n) * sizeof(T));
    if (!p) return false;
    buf = static_cast<T*>(p);
    cap = uint32_t(n);
    return true;
}

// The flags change as soon as a command word arrives, before its parameters. 0x38000000 selects
// depth 3 for a decode, with signed and bit 15 off.
void take_flags(uint32_t w) {
    mdec_st.block = 4;
    mdec_st.bit15 = (w >> 25) & 1;
    mdec_st.is_signed = (w >> 26) & 1;
    mdec_st.depth = (w >> 27) & 3;
}

void set_power_on_flags() {
    mdec_st.bit15 = 0;
    mdec_st.is_signed = 0;
    mdec_st.depth = 3;
    mdec_st.block = 4;
}

// Runs once the last parameter is in. Opcodes 2 and 3 load the tables that later decodes use;
// opcode 1 decodes with the tables as they stand.
void execute() {
    const uint32_t op = mdec_st.command >> 29;
    if (op == 2) {
        // Halfwords in order, each low byte first: the host order on little-endian.
        for (int i = 0; i < 64; ++i) mdec_st.luma[i] = uint8_t(mdec_st.params[i / 2] >> (8 * (i & 1)));
        // With bit 0 clear only 32 halfwords were collected, so the second half must not be read;
        // chroma then shares the luma table.
        if (mdec_st.command & 1)
            for (int i = 0; i < 64; ++i) mdec_st.chroma[i] = uint8_t(mdec_st.params[32 + i / 2] >> (8 * (i & 1)));
        else std::memcpy(mdec_st.chroma, mdec_st.luma, 64);
    } else if (op == 3) {
        // Entry 1 goes to slot 8, which gives the transform the layout it indexes as scale[j * 8 +
        // m].
        for (int i = 0; i < 64; ++i) mdec_st.scale[(i & 7) * 8 + (i >> 3)] = int16_t(int16_t(mdec_st.params[i]) >> 3);
    } else if (op == 1) {
        mdec_decode();
    }
    // Must follow mdec_decode, which still needs the received count. Clearing busy makes the next
    // data word a command again.
    mdec_st.expected = mdec_st.received = 0;
    mdec_st.busy = 0;
}

bool collecting() { return mdec_st.busy && mdec_st.received < mdec_st.expected; }

// The low halfword comes first. The test before the high one matters for an odd count, which a
// loaded state can bring; the spare half is then dropped. Room for all expected halfwords must
// already exist.
void take_param(uint32_t w) {
    mdec_st.params[mdec_st.received++] = uint16_t(w);
    if (mdec_st.received < mdec_st.expected) mdec_st.params[mdec_st.received++] = uint16_t(w >> 16);
    if (mdec_st.received >= mdec_st.expected) execute();
}

// Sets how many halfwords to collect and makes room for them at once, so the parameter writers
// need no capacity check. If memory runs out the command is abandoned and the next word is taken
// as a new command.
void start_command(uint32_t w) {
    mdec_st.command = w;
    mdec_st.busy = 1;
    take_flags(w);
    mdec_st.received = 0;
    switch (w >> 29) {
    // The command counts words: 0x30000020 asks for 32 words, which is 64 halfwords.
    case 1: mdec_st.expected = 2 * (w & 0xFFFF); break;
    case 2: mdec_st.expected = (w & 1) ? 64 : 32; break;
    case 3: mdec_st.expected = 64; break;
    default: mdec_st.expected = 0; break;
    }
    // Also the way out for a decode of zero words: its flags have been taken, but nothing runs and
    // waiting output stays.
    if (!mdec_st.expected) {
        mdec_st.busy = 0;
        return;
    }
    if (!mdec_grow_params(mdec_st.expected)) {
        mdec_st.busy = 0;
        mdec_st.expected = mdec_st.received = 0;
    }
}

uint32_t status() {
    const bool waiting = mdec_output_waiting();
    // Execute clears busy as the last parameter arrives, so this condition comes only from a
    // loaded state.
    const bool complete = mdec_st.busy && mdec_st.received >= mdec_st.expected;
    // Words still to come, minus one: 64 halfwords left read as 31. The field is 0xFFFF when
    // nothing is being collected.
    uint32_t s = collecting() ? (((mdec_st.expected - mdec_st.received + 1) / 2) - 1) & 0xFFFF : 0xFFFF;
    s |= uint32_t(mdec_st.block & 7) << 16;
    s |= uint32_t(mdec_st.bit15 & 1) << 23;
    s |= uint32_t(mdec_st.is_signed & 1) << 24;
    s |= uint32_t(mdec_st.depth & 3) << 25;
    if (mdec_st.dma_out && waiting) s |= 1u << 27;
    if (mdec_st.dma_in && !waiting && !complete) s |= 1u << 28;
    // Reads as busy also while more than 128 bytes of output wait. The subtraction cannot wrap as
    // long as out_pos stays at or below out_len.
    if (mdec_st.busy || mdec_st.out_len - mdec_st.out_pos > 128) s |= 1u << 29;
    if (waiting || complete) s |= 1u << 30;
    if (!waiting) s |= 1u << 31;
    return s;
}

// Bit 31 drops the current command and any output but keeps the quantisation and scale tables, the
// decode count and the time of the last colour decode. The DMA enables come from the same word, so
// a reset can also switch them on.
void write_control(uint32_t v) {
    if (v & 0x80000000u) {
        mdec_st.command = 0;
        mdec_st.expected = mdec_st.received = 0;
        mdec_st.busy = 0;
        mdec_st.out_len = mdec_st.out_pos = 0;
        set_power_on_flags();
        mdec_st.status_latch = 0;
        mdec_st.stats = mdec_stats{};
    }
    mdec_st.dma_in = (v >> 30) & 1;
    mdec_st.dma_out = (v >> 29) & 1;
}

}  // namespace

bool mdec_grow_params(uint32_t halfwords) {
    return grow(mdec_st.params, mdec_st.params_cap, halfwords, PARAMS_FIRST);
}

bool mdec_grow_output(uint32_t bytes) { return grow(mdec_st.out, mdec_st.out_cap, bytes, OUTPUT_FIRST); }

extern "C" {

void mdec_init(void) {
    mdec_st.command = 0;
    mdec_st.busy = mdec_st.reserved_flag = mdec_st.dma_in = mdec_st.dma_out = 0;
    mdec_st.expected = mdec_st.received = 0;
    mdec_st.out_len = mdec_st.out_pos = 0;
    set_power_on_flags();
    std::memset(mdec_st.luma, 1, 64);
    std::memset(mdec_st.chroma, 1, 64);
    std::memset(mdec_st.scale, 0, sizeof mdec_st.scale);
    mdec_st.status_latch = 0;
    mdec_st.stats = mdec_stats{};
    mdec_st.decode_count = 0;
    mdec_st.last_color_decode = MDEC_NO_DECODE;
    mdec_grow_params(PARAMS_FIRST);
    mdec_grow_output(OUTPUT_FIRST);
    mdec_install_fast_paths(&mdec_vector_paths);
    std::memset(mdec_st.scale, 0, sizeof mdec_st.scale);
    set_power_on_flags();
    io_device_ops io{};
    io.read = mdec_read;
    io.write = mdec_write;
    io_register_device(IO_DEV_MDEC, &io);
}

// Only the low three address bits count: 0 is the data port, anything else the status. The latch
// keeps the last status handed out for the snapshot and the save state.
uint32_t mdec_read(uint32_t addr) {
    if ((addr & 7) == 0) return mdec_out_read_word();
    mdec_st.status_latch = status();
    return mdec_st.status_latch;
}

void mdec_write(uint32_t addr, uint32_t value) {
    if ((addr & 7) == 0) mdec_data_write(value);
    else write_control(value);
}

void mdec_data_write(uint32_t w) {
    if (collecting()) take_param(w);
    else start_command(w);
}

// Input waits until the output is drained, because the next decode would discard what is left.
int mdec_in_ready(void) { return !mdec_output_waiting() && (!mdec_st.busy || mdec_st.received < mdec_st.expected); }

void mdec_in_write_word(uint32_t word) { mdec_data_write(word); }

// Takes words until the block ends or a decode leaves output waiting, and returns how many it
// took; the caller still holds the rest. Assembling words from bytes puts no alignment demand on
// the pointer.
uint32_t mdec_in_write_block(const void* words, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(words);
    uint32_t taken = 0;
    while (taken < count && !mdec_output_waiting()) {
        const uint8_t* w = p + 4 * taken;
        if (!mdec_st.busy) {
            mdec_data_write(uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24);
            ++taken;
            continue;
        }
        if (mdec_st.received >= mdec_st.expected) break;
        // Capped at the current command's remaining words, so that a command word following in the
        // same block goes through mdec_data_write. Rounding up covers an odd halfword.
        uint32_t n = (mdec_st.expected - mdec_st.received + 1) / 2;
        if (n > count - taken) n = count - taken;
        for (uint32_t i = 0; i < n; ++i, w += 4) {
            mdec_st.params[mdec_st.received++] = uint16_t(w[0] | w[1] << 8);
            if (mdec_st.received < mdec_st.expected) mdec_st.params[mdec_st.received++] = uint16_t(w[2] | w[3] << 8);
        }
        taken += n;
        // Output from this decode ends the loop through its own condition.
        if (mdec_st.received >= mdec_st.expected) execute();
    }
    return taken;
}

int mdec_out_pending(void) { return mdec_output_waiting(); }

// Fewer than four bytes left are padded with zeros at the top; an empty read returns 0 and is
// counted.
uint32_t mdec_out_read_word(void) {
    ++mdec_st.stats.out_words_read;
    const uint32_t left = mdec_output_waiting() ? mdec_st.out_len - mdec_st.out_pos : 0;
    if (!left) ++mdec_st.stats.empty_reads;
    const uint32_t n = left < 4 ? left : 4;
    uint32_t w = 0;
    for (uint32_t i = 0; i < n; ++i) w |= uint32_t(mdec_st.out[mdec_st.out_pos + i]) << (8 * i);
    mdec_st.out_pos += n;
    // Draining the last byte rewinds the buffer, which opens the input side again.
    if (mdec_st.out_pos >= mdec_st.out_len) mdec_st.out_len = mdec_st.out_pos = 0;
    return w;
}

void mdec_note_dma_in_words(uint32_t words) { mdec_st.stats.dma_in_words += words; }

uint32_t mdec_decode_count(void) { return mdec_st.decode_count; }

void mdec_debug_snapshot(uint32_t out[21]) {
    const uint32_t head[13] = {mdec_st.command, mdec_st.expected, mdec_st.received, mdec_st.out_len,
                               mdec_st.out_pos, mdec_st.depth, mdec_st.is_signed, mdec_st.bit15,
                               mdec_st.busy, mdec_st.reserved_flag, mdec_st.dma_in, mdec_st.dma_out,
                               mdec_st.status_latch};
    std::memcpy(out, head, sizeof head);
    // Thirteen fields and eight statistics fill the 21 words; the copy relies on the size
    // assertion above.
    std::memcpy(out + 13, &mdec_st.stats, sizeof mdec_st.stats);
}

// The decoder keeps no command trace.
uint64_t mdec_debug_total(void) { return 0; }
uint32_t mdec_trace_read(uint64_t, uint64_t, void*, uint32_t) { return 0; }
void mdec_trace_clear(void) {}

}  // extern "C"
