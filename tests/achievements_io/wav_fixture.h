// Small WAV files built in memory for the unlock sound's cases.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt_test {

inline void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A chunk with its pad byte when the payload is odd; `declared` overrides the size field.
inline void put_chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& payload,
                      int64_t declared = -1) {
    out.insert(out.end(), id, id + 4);
    put32(out, declared < 0 ? uint32_t(payload.size()) : uint32_t(declared));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1) out.push_back(0);
}

struct WavFormat {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t sub_format = 0;  // for tag 0xFFFE: the sub-format's first two bytes
};

inline std::vector<uint8_t> format_payload(const WavFormat& format) {
    std::vector<uint8_t> fmt;
    put16(fmt, format.tag);
    put16(fmt, format.channels);
    put32(fmt, format.rate);
    put32(fmt, format.rate * format.channels * format.bits / 8);
    put16(fmt, uint16_t(format.channels * format.bits / 8));
    put16(fmt, format.bits);
    if (format.tag == 0xFFFE) {
        put16(fmt, 22);
        put16(fmt, format.bits);
        put32(fmt, 0);
        put16(fmt, format.sub_format);
        fmt.resize(40, 0);
    }
    return fmt;
}

// RIFF/WAVE around the chunks as given.
inline std::vector<uint8_t> riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    put32(out, uint32_t(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

inline std::vector<uint8_t> make_wav(const WavFormat& format, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunks;
    put_chunk(chunks, "fmt ", format_payload(format));
    put_chunk(chunks, "data", data);
    return riff(chunks);
}

}  // namespace vt_test
