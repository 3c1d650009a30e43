// The text codec the translation module reads and writes guest texts through, with its
// one instance "shift_jis", and the encoders of the fixed-width labels and the in-place
// messages. Every encoder writes full-width Shift-JIS forms of ASCII characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mods/xlate_internal.h"

namespace xlate_detail {

// Guest RAM as the module sees it: an address is usable when its physical address lies
// below 8 MiB; its byte is at that address masked with the RAM size.
struct GuestRam {
    uint8_t* base = nullptr;
    uint32_t mask = 0;
    bool usable(uint32_t address) const { return base && (address & 0x1FFFFFFFu) < 0x800000u; }
    uint8_t& at(uint32_t address) const { return base[address & 0x1FFFFFFFu & mask]; }
    // Whether every byte of [address, address + length) is usable.
    bool usable_range(uint32_t address, size_t length) const {
        return length == 0 || (base && uint64_t(address & 0x1FFFFFFFu) + length <= 0x800000u);
    }
};

// The RAM of the running machine (no base while there is none).
GuestRam guest_ram();

struct TextCodec {
    const char* name;
    bool (*is_text_start)(uint8_t byte);
    // One run from the address: its bytes without the terminator, and the terminator.
    bool (*scan_run)(const GuestRam& ram, uint32_t address, std::vector<uint8_t>* bytes, TextTerminator* term);
    // A translation for argument replacement.
    void (*encode)(const std::string& text, std::vector<uint8_t>* out);
    // Capture filter; may be null.
    bool (*accept_capture)(const uint8_t* bytes, size_t length);
};

extern const TextCodec shift_jis_codec;

constexpr size_t kRunLimit = 512;

bool shift_jis_is_text_start(uint8_t byte);
bool shift_jis_scan_run(const GuestRam& ram, uint32_t address, std::vector<uint8_t>* bytes, TextTerminator* term);
void shift_jis_encode(const std::string& text, std::vector<uint8_t>* out);
bool shift_jis_accept_capture(const uint8_t* bytes, size_t length);

// A lead byte and a second byte that make one double-byte character.
inline bool sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool sjis_second(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The full-width code of an ASCII character (the full-width space for the rest).
uint16_t sjis_fullwidth_code(uint8_t ch);
// UTF-8 decoded to ASCII: full-width forms folded back, every other character a space.
std::vector<uint8_t> xlate_decode_ascii(const std::string& text);
// Full-width pairs, low byte first, padded with full-width spaces to the width (its lowest
// bit cleared); characters that do not fit are dropped.
std::vector<uint8_t> xlate_encode_fixed(const std::string& text, uint32_t width);
// Full-width pairs low byte first; line feed, form feed and carriage return become the
// game's two-byte controls.
std::vector<uint8_t> xlate_encode_inplace(const std::string& text);

}  // namespace xlate_detail
