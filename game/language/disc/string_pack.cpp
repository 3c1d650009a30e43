/*
 * Compares the two executables and writes their differing strings, call-site places and signs as
 * one byte block. pair_map decides which USA address goes with which other address, and
 * build_string_pack then checks each pair, rewrites its conversions and collects an entry. The
 * places and signs are checked after the strings. The pack is cleared and written only when those
 * checks have passed, so write_pack can rely on their limits.
 */
#include "game/language/disc/string_pack.h"

#include <algorithm>
#include <map>

#include "game/language/disc/call_sites.h"
#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/menu_width.h"
#include "game/language/disc/signs.h"
#include "game/language/disc/text_format.h"

namespace vantorque {
namespace {

constexpr char kNotWhereExpected[] = "a string of one of the executables is not where it is expected";
constexpr char kNotSameParts[] = "a format of the two executables does not take the same parts";
constexpr char kTwoStrings[] = "one US string is given two different strings";
constexpr char kNotTaken[] = "a string is not one the language module takes";
constexpr char kTooMany[] = "the executables differ in more strings or places than a pack holds";
constexpr char kBadSign[] = "a sign of the large font is not one the language module takes";
constexpr char kNothingToCarry[] = "the other disc has signs or places of its own and no string for a pack to carry them";

const CallPair kDrawCall{0x8001A46C, 0, 5};
const CallPair kPauseCall{0x800429DC, 0, 6};

struct Entry {
    uint32_t address;
    uint32_t hash;
    std::string text;
};

// A '%' as the last byte is no conversion. conversion_letters and rewrite_arguments both use this
// test, which keeps their counts in step.
bool is_conversion(std::string_view text, size_t i) {
    return text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'c' || text[i + 1] == 'd' || text[i + 1] == 's');
}

// Which USA string each address is replaced by: the pairs, then the table cells whose texts
// both exist.
std::map<uint32_t, uint32_t> pair_map(std::span<const uint8_t> usa, std::span<const uint8_t> other,
                                      const LanguageEdition& edition) {
    std::map<uint32_t, uint32_t> map;
    // A pair is entered even if a text is missing, and the builder then refuses it. An empty table
    // cell is merely skipped. Where both name the same USA address, the table wins.
    for (const StringPair& p : edition.string_pairs) map[p.us] = p.other;
    for (const StringTable& t : edition.string_tables)
        for (uint32_t j = 0; j < t.count; ++j) {
            const uint32_t us = t.us_base + j * t.us_stride, x = t.other_base + j * t.other_stride;
            if (!read_exe_string(usa, us).empty() && !read_exe_string(other, x).empty()) map[us] = x;
        }
    return map;
}

// The replacement with each conversion turned into the number of the USA argument it shows.
bool rewrite_arguments(const std::string& us_text, std::string& text, bool second_argument) {
    const std::string pu = conversion_letters(us_text);
    // A USA text without conversions has no arguments to show, so the replacement stays as it is.
    if (pu.empty()) return true;
    const std::string px = conversion_letters(text);
    if (std::count(pu.begin(), pu.end(), 's') > 1) return false;
    for (size_t j = 0; j < px.size(); ++j) {
        // The replacement may show fewer arguments than the USA text, but each must have the
        // letter of the one it shows. For the USA text "%s %d", a replacement "%d" fails as
        // argument 1 and passes as the second argument, where it becomes the byte 2.
        const size_t a = second_argument ? 2 : j + 1;
        if (a > pu.size() || pu[a - 1] != px[j]) return false;
    }
    std::string out;
    size_t k = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_conversion(text, i)) {
            out += char(second_argument ? 2 : ++k);
            ++i;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
    return true;
}

bool fail(std::string& reason, std::string_view why) {
    reason = why;
    return false;
}

void write_pack(std::vector<uint8_t>& pack, const std::vector<Entry>& entries, const std::vector<Place>& places,
                const std::vector<FontSign>& signs) {
    auto put32 = [&](uint32_t v) {
        pack.resize(pack.size() + 4);
        put_le32(pack.data() + pack.size() - 4, v);
    };
    // The layout is the mark, then three lists, each led by a 32-bit count. An entry is 10 bytes
    // and its text without NUL, so a 5-byte text takes 15. The caller passes an empty pack, since
    // everything here is appended.
    pack.insert(pack.end(), {'V', 'L', 'P', '4'});
    put32(uint32_t(entries.size()));
    for (const Entry& e : entries) {
        put32(e.address);
        put32(e.hash);
        pack.resize(pack.size() + 2);
        put_le16(pack.data() + pack.size() - 2, uint16_t(e.text.size()));
        pack.insert(pack.end(), e.text.begin(), e.text.end());
    }
    put32(uint32_t(places.size()));
    for (const Place& p : places) {
        put32(p.address);
        // The other value fills the high half and the USA value the low one: 40 and 32 give
        // 0x00280020. The mask keeps a negative USA value out of the high half.
        put32(uint32_t(p.other_value) << 16 | (uint32_t(p.us_value) & 0xFFFF));
    }
    put32(uint32_t(signs.size()));
    // Four bytes a sign, the last 0 when one byte is drawn. Reading drawn_as[0] relies on
    // valid_signs having refused empty ones.
    for (const FontSign& s : signs)
        pack.insert(pack.end(), {s.code, uint8_t(s.drawn_as.size()), uint8_t(s.drawn_as[0]),
                                 uint8_t(s.drawn_as.size() > 1 ? s.drawn_as[1] : 0)});
}

}  // namespace

std::string read_exe_string(std::span<const uint8_t> exe, uint32_t address) {
    const size_t offset = executable_offset(address);
    if (address <= 0x8000FFFF || offset >= exe.size()) return {};
    const auto* begin = exe.data() + offset;
    const auto* end = std::find(begin, exe.data() + exe.size(), uint8_t(0));
    return std::string(begin, end);
}

std::string conversion_letters(std::string_view text) {
    std::string letters;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (is_conversion(text, i)) letters += text[i + 1];
    return letters;
}

bool build_string_pack(std::span<const uint8_t> usa, std::span<const uint8_t> other, const LanguageEdition& edition,
                       std::vector<uint8_t>& pack, std::string& reason, std::span<const uint8_t> metrics) {
    std::vector<Entry> entries;
    std::map<std::string, std::string> given;  // USA text -> its rewritten replacement
    for (const auto& [us, other_address] : pair_map(usa, other, edition)) {
        const std::string u = read_exe_string(usa, us);
        const auto fixed = edition.fixed_strings.find(us);
        // A fixed string takes the place of the other executable's text, though its address must
        // still be in the map to be reached.
        std::string x = fixed != edition.fixed_strings.end() ? fixed->second : read_exe_string(other, other_address);
        if (u.empty() || x.empty() || uses_sign_slot(edition, x)) return fail(reason, kNotWhereExpected);
        const bool foreign = has_foreign_letter(edition, x);
        // Measured before the conversions are rewritten, while x still holds its '%' letters.
        // Texts with a foreign letter are not measured.
        if (!metrics.empty() && !foreign && menu_text_width(metrics, x, edition) > kMenuRasterWidth)
            return fail(reason, "the string \"" + x + "\" is wider than the raster the menu draws it in");
        const auto& second = edition.second_argument_strings;
        if (!rewrite_arguments(u, x, std::find(second.begin(), second.end(), us) != second.end()))
            return fail(reason, kNotSameParts);
        // The pack names a text by its digest, so one USA text found at two addresses must get the
        // same replacement at both. Unchanged texts are recorded too: a text kept at one address
        // and replaced at another is refused.
        const auto [at, fresh] = given.emplace(u, x);
        if (!fresh && at->second != x) return fail(reason, kTwoStrings);
        // By now a format's conversions are argument bytes, so "%d" on both discs has become the
        // byte 1 and still gets an entry.
        if (x == u) continue;
        language::TextFormat format;
        // The limit holds for the text as drawn: 95 bytes with two signs of two bytes each make 97
        // and are refused. A text with a foreign letter counts by its own bytes.
        if (!language::module_takes(u, x, format) ||
            (foreign ? x.size() : expanded_length(edition, x)) > language::kLongestText)
            return fail(reason, kNotTaken);
        entries.push_back({us, pack_digest(u), std::move(x)});
    }

    std::vector<Place> places, more;
    // Copies, because the other routine's address differs by edition.
    CallPair draw = kDrawCall, pause = kPauseCall;
    draw.other_routine = edition.draw_call_pc;
    pause.other_routine = edition.pause_call_pc;
    if (!match_call_sites(usa, other, draw, places) || !match_call_sites(usa, other, pause, more))
        return fail(reason, kTooMany);
    places.insert(places.end(), more.begin(), more.end());
    if (entries.size() > kMostPackEntries || places.size() > kMostPackPlaces) return fail(reason, kTooMany);
    if (edition.signs.size() > kMostPackSigns || !valid_signs(edition)) return fail(reason, kBadSign);

    pack.clear();
    // An empty pack means no differences, so signs or places left without an entry would be lost
    // silently.
    if (entries.empty()) {
        if (!edition.signs.empty() || !places.empty()) return fail(reason, kNothingToCarry);
        return true;
    }
    write_pack(pack, entries, places, edition.signs);
    return true;
}

uint32_t pack_digest(std::string_view text) {
    uint32_t h = 0x811C9DC5;
    // The cast keeps bytes above 0x7F from being sign-extended into the high bits of the hash.
    for (const char c : text) h = (h ^ uint8_t(c)) * 0x01000193;
    return h;
}

}  // namespace vantorque
