/*
 * Checks a string pack against the running executable's texts and turns US texts into the disc's
 * language. read builds a fresh set of tables and replaces the old ones only after the last check
 * has passed. translate looks for an exact text first, then runs the Matcher over the formats in
 * pack order and puts the captured arguments into the translated string, translating %s arguments
 * in turn. The Matcher's methods call one another recursively, one conversion at a time, and back
 * out captures when a later part fails.
 */
#include "game/language/text/text_tables.h"

#include "game/language/disc/le_bytes.h"
#include "game/language/disc/string_pack.h"

namespace vantorque::language {
namespace {

struct Capture {
    size_t start;
    size_t length;
};

// One match of a format against a running text, its captures collected on the way.
struct Matcher {
    // A format with n letters has n + 1 pieces: piece 0 precedes the first conversion and piece k
    // + 1 follows conversion k. The caller has already matched piece 0.
    const TextFormat& format;
    std::string_view text;
    std::vector<Capture> captures;
    bool ambiguous = false;

    bool from(size_t k, size_t pos) {
        if (k == format.letters.size()) return pos == text.size();
        const char letter = format.letters[k];
        if (letter == 's') return string_from(k, pos);
        size_t end = pos;
        if (letter == 'c') {
            if (pos >= text.size()) return false;
            end = pos + 1;
        } else {
            // A number takes the longest run of digits and never gives one back: %d2 does not
            // match 12, since the run swallows the 2.
            if (end < text.size() && text[end] == '-') ++end;
            const size_t digits = end;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            if (end == digits) return false;
        }
        return end_at(k, pos, end);
    }

    // The capture is pushed before recursing so that captures stay in conversion order, and popped
    // again if the rest fails.
    bool end_at(size_t k, size_t pos, size_t end) {
        const std::string& piece = format.pieces[k + 1];
        if (text.substr(end).substr(0, piece.size()) != piece) return false;
        captures.push_back({pos, end - pos});
        if (from(k + 1, end + piece.size())) return true;
        captures.pop_back();
        return false;
    }

    // Shortest end first; a second end that also matches makes the text ambiguous.
    bool string_from(size_t k, size_t pos) {
        const size_t base = captures.size();
        std::vector<Capture> saved;
        int successes = 0;
        // %s-%s against a-b-c succeeds with the first string ending at 1 and again at 3, so it is
        // ambiguous and fails.
        for (size_t end = pos; end <= text.size(); ++end) {
            if (!end_at(k, pos, end)) continue;
            ambiguous = successes > 0;
            if (++successes == 2) return false;
            saved = captures;
            captures.resize(base);
        }
        if (successes != 1) return false;
        captures = std::move(saved);
        return true;
    }
};

bool sign_byte(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 0x61 && b <= 0x90); }

}  // namespace

std::optional<std::string> read_guest_text(GuestRead8 read8, uint32_t address) {
    if (address < kTextLow || address > kTextHigh) return std::nullopt;
    std::string text;
    for (uint32_t a = address;; ++a) {
        const uint8_t b = uint8_t(read8(a));
        if (b == 0) return text;
        // Tested after the NUL check: 96 bytes followed by a NUL pass, a 97th text byte fails.
        if (text.size() == kLongestText) return std::nullopt;
        text += char(b);
    }
}

bool TextTables::read(const uint8_t* p, uint32_t length, GuestRead8 read8) {
    size_t at = 0;
    // at never passes length, so this unsigned subtraction cannot wrap; a field has to be checked
    // before at moves past it.
    auto left = [&](size_t n) { return length - at >= n; };
    if (length < 8 || std::string_view(reinterpret_cast<const char*>(p), 4) != "VLP4") return false;
    const uint32_t n = le32(p + 4);
    at = 8;
    if (n < 1 || n > kMostPackEntries) return false;
    TextTables made;
    for (uint32_t k = 0; k < n; ++k) {
        if (!left(10)) return false;
        const uint32_t address = le32(p + at), digest = le32(p + at + 4);
        const uint16_t size = le16(p + at + 8);
        at += 10;
        if (!left(size)) return false;
        std::string language(reinterpret_cast<const char*>(p + at), size);
        at += size;
        const std::optional<std::string> us = read_guest_text(read8, address);
        // The pack must have been built from the executable that runs.
        if (!us || pack_digest(*us) != digest) return false;
        TextFormat format;
        if (!module_takes(*us, language, format)) return false;
        if (!format.letters.empty())
            made.formats_.push_back({std::move(format), std::move(language)});
        else
            made.exact_.emplace(*us, std::move(language));
    }
    if (!left(4)) return false;
    const uint32_t places = le32(p + at);
    at += 4;
    if (places > kMostPackPlaces || !left(8 * size_t(places))) return false;
    for (uint32_t k = 0; k < places; ++k, at += 8)
        made.places_[le32(p + at)] = {int16_t(le16(p + at + 4)), int16_t(le16(p + at + 6))};
    if (!left(4)) return false;
    const uint32_t signs = le32(p + at);
    at += 4;
    // Three signs need exactly 12 bytes left; a longer pack is refused as well as a shorter one.
    if (signs > kMostPackSigns || length - at != 4 * size_t(signs)) return false;
    for (uint32_t k = 0; k < signs; ++k, at += 4) {
        const uint8_t code = p[at], used = p[at + 1];
        // A one-byte sign must leave its second byte 0, and a code may appear only once: the test
        // for an empty sign below catches a repeat.
        if (code < 'a' || code > 'z' || (used != 1 && used != 2) || (used == 1 && p[at + 3] != 0)) return false;
        if (!sign_byte(p[at + 2]) || (used == 2 && !sign_byte(p[at + 3])) || !made.signs_[code].empty()) return false;
        made.signs_[code].assign(reinterpret_cast<const char*>(p + at + 2), used);
    }
    *this = std::move(made);
    return true;
}

bool TextTables::translate(std::string_view text, int depth, std::string& out) const {
    if (const auto it = exact_.find(std::string(text)); it != exact_.end()) {
        out = it->second;
        return true;
    }
    const FormatEntry* kept = nullptr;
    for (const FormatEntry& entry : formats_) {
        const std::string& first = entry.format.pieces[0];
        if (!text.starts_with(first)) continue;
        Matcher m{entry.format, text, {}};
        const bool matched = m.from(0, first.size());
        // One ambiguous format ends the whole lookup, even after another has matched, so a
        // doubtful text stays as it is.
        if (!matched && m.ambiguous) return false;
        if (matched && !kept) kept = &entry;
    }
    if (!kept) return false;
    // Matched again because the loop kept the entry but not its captures.
    Matcher m{kept->format, text, {}};
    m.from(0, kept->format.pieces[0].size());
    out.clear();
    for (const char c : kept->language) {
        // Byte 2 puts in the second argument, so a translation may reorder or repeat them.
        if (c < 1 || c > 9) {
            out += c;
            continue;
        }
        const Capture capture = m.captures[size_t(c - 1)];
        const std::string_view argument = text.substr(capture.start, capture.length);
        std::string translated;
        if (kept->format.letters[size_t(c - 1)] == 's' && depth < 2 && translate(argument, depth + 1, translated))
            out += translated;
        else
            out += argument;
    }
    return true;
}

const PlaceValue* TextTables::place(uint32_t return_address) const {
    const auto it = places_.find(return_address);
    return it == places_.end() ? nullptr : &it->second;
}

}  // namespace vantorque::language
