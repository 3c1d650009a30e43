// FLAC frames without a stream header, decoded by libFLAC behind a STREAMINFO block of our
// own (2 channels, 16 bits, 44,100 Hz); "flac" hunks start with 'L' or 'B' for the byte
// order of the samples they hold.
#include <FLAC/stream_decoder.h>

#include <cstring>

#include "devices/disc/chd/chd_codec.h"

namespace chd {
namespace {

constexpr uint32_t kStreamHeaderBytes = 4 + 4 + 34;  // "fLaC", block header, STREAMINFO

// State of one decode call, handed to the libFLAC callbacks as their user pointer. It borrows src
// and dst, and filled never exceeds samples.
struct FlacRun {
    uint8_t header[kStreamHeaderBytes];
    const uint8_t* src;
    uint32_t src_bytes;
    uint64_t position = 0;  // in header, then src
    uint8_t* dst;
    uint32_t samples;
    uint32_t filled = 0;
    bool big_endian;
    bool failed = false;
};

// Minimum and maximum block size are both set to block_size, the rest to fixed values.
void write_stream_header(uint8_t* h, uint32_t block_size) {
    std::memcpy(h, "fLaC", 4);
    h[4] = 0x80;  // the last metadata block, of type STREAMINFO
    h[5] = 0;
    h[6] = 0;
    h[7] = 34;
    uint8_t* info = h + 8;
    std::memset(info, 0, 34);  // frame sizes, sample count and MD5 unknown
    info[0] = info[2] = uint8_t(block_size >> 8);
    info[1] = info[3] = uint8_t(block_size);
    // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1.
    const uint32_t packed = 44100u << 12 | (2 - 1) << 9 | (16 - 1) << 4;
    // The packed value is 0x0AC442F0, stored high byte first.
    info[10] = uint8_t(packed >> 24);
    info[11] = uint8_t(packed >> 16);
    info[12] = uint8_t(packed >> 8);
    info[13] = uint8_t(packed);
}

// Serves the made-up header and the caller's data as one stream: position 42 is the first byte of
// src. Returning no bytes signals the end.
FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* user) {
    FlacRun& r = *static_cast<FlacRun*>(user);
    const uint64_t total = uint64_t(kStreamHeaderBytes) + r.src_bytes;
    size_t n = 0;
    while (n < *bytes && r.position < total) {
        buffer[n++] = r.position < kStreamHeaderBytes ? r.header[r.position] : r.src[r.position - kStreamHeaderBytes];
        ++r.position;
    }
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// libFLAC needs this to work out the decode position; it takes off the bytes it has been handed
// but not yet consumed.
FLAC__StreamDecoderTellStatus on_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* user) {
    *offset = static_cast<FlacRun*>(user)->position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const channels[], void* user) {
    FlacRun& r = *static_cast<FlacRun*>(user);
    const uint32_t n = frame->header.blocksize;
    // Checked before a sample is stored, so a frame that is too long cannot run past dst. The
    // subtraction cannot wrap, since filled grows only by blocks that passed here.
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 || n > r.samples - r.filled) {
        r.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    uint8_t* out = r.dst + size_t(r.filled) * 4;
    for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c, out += 2) {
            const uint16_t v = uint16_t(channels[c][i]);
            out[r.big_endian ? 0 : 1] = uint8_t(v >> 8);
            out[r.big_endian ? 1 : 0] = uint8_t(v);
        }
    r.filled += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC may resynchronise after an error and carry on, so the flag is what makes run() fail.
void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user) {
    static_cast<FlacRun*>(user)->failed = true;
}

// Decodes until samples are filled. With used given, it also reports how many bytes of src the
// frames took, which is where the CD form's subcode begins.
bool run(FLAC__StreamDecoder* d, FlacRun& r, uint32_t* used) {
    if (FLAC__stream_decoder_init_stream(d, on_read, nullptr, on_tell, nullptr, nullptr, on_write, nullptr, on_error,
                                         &r) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    bool ok = true;
    while (ok && r.filled < r.samples) {
        // One call handles either a metadata block or a frame, so the first pass may leave filled
        // unchanged.
        ok = FLAC__stream_decoder_process_single(d) && !r.failed;
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(d);
        // At the end of the stream process_single still returns true; without this test, input
        // that is too short would loop forever.
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) ok = false;
    }
    FLAC__uint64 position = 0;
    if (ok && used) {
        // The position counts the made-up header too, so its 42 bytes come off: position 1,042
        // means 1,000 bytes of src. It has to be asked for before finish resets the decoder.
        ok = FLAC__stream_decoder_get_decode_position(d, &position) && position >= kStreamHeaderBytes &&
             position - kStreamHeaderBytes <= r.src_bytes;
        if (ok) *used = uint32_t(position - kStreamHeaderBytes);
    }
    // Puts the decoder back in its uninitialised state, which the next init_stream requires.
    FLAC__stream_decoder_finish(d);
    return ok;
}

class FlacCodec final : public Codec {
public:
    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        if (src_bytes < 1 || size % 4 != 0 || (src[0] != 'L' && src[0] != 'B')) return false;
        // One sample is 4 bytes, two channels of 16 bits. The count is halved until it is at most
        // 2048: 19,584 bytes give 4,896, 2,448, then 1,224.
        uint32_t block = size / 4;
        while (block > 2048) block /= 2;
        uint32_t used = 0;
        return frames_.decode(src + 1, src_bytes - 1, block, dst, size / 4, src[0] == 'B', &used);
    }

private:
    FlacFrames frames_;
};

}  // namespace

// A failed allocation leaves a null decoder, which decode() turns into a false return.
FlacFrames::FlacFrames() : decoder_(FLAC__stream_decoder_new()) {}
FlacFrames::~FlacFrames() {
    if (decoder_) FLAC__stream_decoder_delete(static_cast<FLAC__StreamDecoder*>(decoder_));
}

bool FlacFrames::decode(const uint8_t* src, uint32_t src_bytes, uint32_t block_size, uint8_t* dst, uint32_t samples,
                        bool big_endian, uint32_t* used) {
    if (!decoder_) return false;
    FlacRun r{};
    write_stream_header(r.header, block_size);
    r.src = src;
    r.src_bytes = src_bytes;
    r.dst = dst;
    r.samples = samples;
    r.big_endian = big_endian;
    return run(static_cast<FLAC__StreamDecoder*>(decoder_), r, used);
}

std::unique_ptr<Codec> make_flac_codec() { return std::make_unique<FlacCodec>(); }

}  // namespace chd
