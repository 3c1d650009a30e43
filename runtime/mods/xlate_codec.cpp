// Shift-JIS runs in guest RAM and the full-width forms the translations are written in.
#include "mods/xlate_codec.h"

#include <cstdlib>

#include "core/bus/mem.h"

namespace xlate_detail {

namespace {

// The variable is read on the first call and the answer is kept, so setting it later changes
// nothing. Only shift_jis_encode asks; the other two encoders put the low byte first either way.
bool little_endian_pairs() {
    static const bool le = [] {
        const char* v = std::getenv("PSX_XLATE_LE");
        return v && v[0] == '1';
    }();
    return le;
}

void put_pair_low_first(std::vector<uint8_t>* out, uint16_t code) {
    out->push_back(uint8_t(code));
    out->push_back(uint8_t(code >> 8));
}

}  // namespace

const TextCodec shift_jis_codec = {"shift_jis", shift_jis_is_text_start, shift_jis_scan_run, shift_jis_encode,
                                   shift_jis_accept_capture};

// A size of zero gives mask 0 instead of wrapping round to all ones. Size minus one folds mirrored
// addresses correctly only when the size is a power of two.
GuestRam guest_ram() { return {mem_ram(), mem_ram_size() ? mem_ram_size() - 1 : 0}; }

bool shift_jis_is_text_start(uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) || (b >= 0x81 && b <= 0x9F) || (b >= 0xA1 && b <= 0xDF) || (b >= 0xE0 && b <= 0xFC);
}

// On false, bytes may hold a partial run and term may be unset. Two pairs or three characters are
// enough: 82 A0 82 A2 00 passes with two pairs, while 41 42 00 fails with two characters.
bool shift_jis_scan_run(const GuestRam& ram, uint32_t v, std::vector<uint8_t>* bytes, TextTerminator* term) {
    bytes->clear();
    if (!ram.usable(v) || !shift_jis_is_text_start(ram.at(v))) return false;
    size_t pairs = 0, chars = 0;
    for (uint32_t a = v;; ++a) {
        if (!ram.usable(a) || ram.at(a) == 0) {
            *term = TextTerminator::nul;
            break;
        }
        const uint8_t b = ram.at(a);
        const bool next_usable = ram.usable(a + 1);
        const uint8_t next = next_usable ? ram.at(a + 1) : 0;
        if (b == 0xFF && next_usable && next == 0xFF) {
            *term = TextTerminator::ffff;
            break;
        }
        // The terminator tests come first, so a run of exactly 512 bytes still passes.
        if (bytes->size() >= kRunLimit) return false;
        // Neither 0x00 nor 0xFF counts as a second byte, so a pair cannot swallow a terminator.
        if (sjis_lead(b) && next_usable && sjis_second(next)) {
            if (bytes->size() + 2 > kRunLimit) return false;
            bytes->push_back(b);
            bytes->push_back(next);
            ++pairs, ++chars, ++a;
            continue;
        }
        if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF) || sjis_lead(b)) ++chars;
        bytes->push_back(b);
    }
    return pairs >= 2 || chars >= 3;
}

// Wants two kana-range pairs, four fifths of all pairs in the accepted lead ranges, and those
// pairs filling half the bytes. For 82 A0 82 A2 41 42 that is 2 kana, 10 >= 8 and 8 >= 6, so it is
// accepted.
bool shift_jis_accept_capture(const uint8_t* bytes, size_t length) {
    if (length < 4) return false;
    size_t pairs = 0, japanese = 0, japanese_bytes = 0, kana = 0;
    for (size_t i = 0; i < length;) {
        const uint8_t lead = bytes[i];
        if (!(sjis_lead(lead) && i + 1 < length && sjis_second(bytes[i + 1]))) {
            ++i;
            continue;
        }
        const uint8_t second = bytes[i + 1];
        ++pairs;
        if ((lead >= 0x81 && lead <= 0x83) || (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA)) {
            ++japanese;
            japanese_bytes += 2;
            // The range after lead 0x82 starts at the full-width zero, 0x824F, so full-width
            // digits and letters count here too.
            if (lead == 0x83 || (lead == 0x82 && second >= 0x4F)) ++kana;
        }
        i += 2;
    }
    return kana >= 2 && pairs >= 1 && 5 * japanese >= 4 * pairs && 2 * japanese_bytes >= length;
}

uint16_t sjis_fullwidth_code(uint8_t c) {
    if (c >= '0' && c <= '9') return uint16_t(0x824F + (c - '0'));
    if (c >= 'A' && c <= 'Z') return uint16_t(0x8260 + (c - 'A'));
    if (c >= 'a' && c <= 'z') return uint16_t(0x8281 + (c - 'a'));
    switch (c) {
    case '!': return 0x8149;
    case '"': return 0x8168;
    case '$': return 0x8190;
    case '%': return 0x8193;
    case '&': return 0x8195;
    case '\'': return 0x8166;
    case '(': return 0x8169;
    case ')': return 0x816A;
    case '*': return 0x8196;
    case '+': return 0x817B;
    case ',': return 0x8143;
    case '-': return 0x817C;
    case '.': return 0x8144;
    case '/': return 0x815E;
    case ':': return 0x8146;
    case ';': return 0x8147;
    case '<': return 0x8183;
    case '=': return 0x8181;
    case '>': return 0x8184;
    case '?': return 0x8148;
    case '@': return 0x8197;
    case '[': return 0x816D;
    case ']': return 0x816E;
    case '_': return 0x8151;
    default: return 0x8140;
    }
}

std::vector<uint8_t> xlate_decode_ascii(const std::string& text) {
    std::vector<uint8_t> out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = uint8_t(text[i]);
        uint32_t code = ' ';
        if (b < 0x80) {
            code = b, i += 1;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < n) {
            code = (b & 0x1Fu) << 6 | (uint8_t(text[i + 1]) & 0x3Fu), i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < n) {
            code = (b & 0x0Fu) << 12 | (uint8_t(text[i + 1]) & 0x3Fu) << 6 | (uint8_t(text[i + 2]) & 0x3Fu), i += 3;
        } else {
            i += 1;
        }
        // Folding must come before the range test below, which would blank every full-width form.
        // EF BC A1 decodes to 0xFF21 and folds to 0x41, 'A'.
        if (code >= 0xFF01 && code <= 0xFF5E) code -= 0xFEE0;
        if (code > 0x7E) code = ' ';  // U+3000 among them
        out.push_back(uint8_t(code));
    }
    return out;
}

void shift_jis_encode(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    for (const uint8_t c : xlate_decode_ascii(text)) {
        // These stay single bytes for write_replacement to expand. It can tell them from halves of
        // a pair because no byte of a code from sjis_fullwidth_code is below 0x40.
        if (c == 0x0A || c == 0x0C || c == 0x0D) {
            out->push_back(c);
            continue;
        }
        const uint16_t code = sjis_fullwidth_code(c);
        if (little_endian_pairs()) {
            put_pair_low_first(out, code);
        } else {
            out->push_back(uint8_t(code >> 8));
            out->push_back(uint8_t(code));
        }
    }
}

// The result is exactly the even width long: width 5 and "ABC" give 60 82 61 82. Line breaks get
// no control code here and turn into spaces.
std::vector<uint8_t> xlate_encode_fixed(const std::string& text, uint32_t width) {
    const size_t w = width & ~1u;
    std::vector<uint8_t> out;
    for (const uint8_t c : xlate_decode_ascii(text)) {
        if (out.size() + 2 > w) break;
        put_pair_low_first(&out, sjis_fullwidth_code(c));
    }
    while (out.size() + 2 <= w) put_pair_low_first(&out, 0x8140);
    return out;
}

// Each character gives two bytes, so inplace_pass can shorten the result two bytes at a time
// without splitting a pair.
std::vector<uint8_t> xlate_encode_inplace(const std::string& text) {
    std::vector<uint8_t> out;
    for (const uint8_t c : xlate_decode_ascii(text)) {
        if (c == 0x0A)
            put_pair_low_first(&out, 0xFFFE);
        else if (c == 0x0C)
            put_pair_low_first(&out, 0xFC30);
        else if (c == 0x0D)
            put_pair_low_first(&out, 0xFC10);
        else
            put_pair_low_first(&out, sjis_fullwidth_code(c));
    }
    return out;
}

}  // namespace xlate_detail
