#include "game/language/disc/language_editions.h"

#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/le_bytes.h"

namespace vantorque {
namespace {

struct EditionText {
    uint64_t key;
    const char* text;
};
#include "game/language/edition_texts.inc"

template <typename Key, size_t N>
std::map<Key, std::string> text_map(const EditionText (&texts)[N]) {
    std::map<Key, std::string> map;
    for (const EditionText& t : texts) map.emplace(static_cast<Key>(t.key), t.text);
    return map;
}

// USA string address -> the other executable's address of the same text.
const StringPair kFrenchPairs[] = {
    {0x80010078, 0x80010068}, {0x80010098, 0x8001008C}, {0x800100B8, 0x800100AC}, {0x800100D8, 0x800100CC},
    {0x80010104, 0x80010100}, {0x80010118, 0x80010118}, {0x80010130, 0x8001012C}, {0x80010140, 0x80010140},
    {0x80010154, 0x80010160}, {0x80010160, 0x80010174}, {0x80010180, 0x80010190}, {0x8001018C, 0x8001019C},
    {0x800101A8, 0x800101BC}, {0x800101D0, 0x800101E4}, {0x800101E8, 0x8001020C}, {0x800101F4, 0x80010218},
    {0x8001020C, 0x80010234}, {0x80010228, 0x8001024C}, {0x80010244, 0x80010260}, {0x80010260, 0x80010274},
    {0x80010270, 0x8001028C}, {0x80010280, 0x800102A0}, {0x80010290, 0x80010274}, {0x800102AC, 0x800102C0},
    {0x800102D0, 0x800102EC}, {0x800102E0, 0x800102F8}, {0x800102F0, 0x80010304}, {0x80010360, 0x80010374},
    {0x8001036C, 0x80010380}, {0x8001037C, 0x80010394}, {0x8001038C, 0x800103AC}, {0x80010398, 0x800103C4},
    {0x800103A8, 0x800103B8}, {0x800103B8, 0x800103D0}, {0x800103C8, 0x800103DC}, {0x800711F0, 0x80071CF4},
    {0x800711F4, 0x80071CF8}, {0x80071200, 0x800101D8}, {0x80071210, 0x80010200}, {0x80071220, 0x80071D14},
    {0x80071224, 0x80071D18}, {0x8007123C, 0x80071D34}, {0x80071260, 0x800103B8},
};
const StringPair kGermanPairs[] = {
    {0x80010078, 0x80010068}, {0x80010098, 0x8001008C}, {0x800100B8, 0x800100AC}, {0x800100D8, 0x800100C8},
    {0x80010104, 0x80010100}, {0x80010118, 0x80010114}, {0x80010130, 0x80010130}, {0x80010140, 0x80010150},
    {0x80010154, 0x8007173C}, {0x80010160, 0x80010170}, {0x80010180, 0x80010194}, {0x8001018C, 0x800101A0},
    {0x800101A8, 0x800101BC}, {0x800101D0, 0x800101E8}, {0x800101F4, 0x80010220}, {0x8001020C, 0x80010220},
    {0x80010228, 0x80010244}, {0x80010244, 0x80010260}, {0x80010260, 0x8001027C}, {0x80010270, 0x8001028C},
    {0x80010280, 0x800102A4}, {0x80010290, 0x8001027C}, {0x800102AC, 0x800102C8}, {0x800102D0, 0x80010314},
    {0x800102E0, 0x80010340}, {0x800102F0, 0x80010354}, {0x80010324, 0x80010388}, {0x80010360, 0x800103C4},
    {0x8001036C, 0x800103D0}, {0x8001037C, 0x800103E0}, {0x8001038C, 0x8007179C}, {0x80010398, 0x800103FC},
    {0x800103A8, 0x800103F0}, {0x800103B8, 0x80010408}, {0x800103C8, 0x80010414}, {0x800711F0, 0x80071744},
    {0x800711F4, 0x8007174C}, {0x80071200, 0x80071758}, {0x80071210, 0x80010208}, {0x80071220, 0x80071770},
    {0x80071224, 0x800102D8}, {0x8007123C, 0x800102FC}, {0x80071260, 0x800103F0},
};

template <size_t N>
std::vector<StringPair> pairs(const StringPair (&list)[N]) {
    return {std::begin(list), std::end(list)};
}

// USA strings whose replacement shows only the USA format's second argument.
const std::vector<uint32_t> kSecondArgumentStrings = {0x80010098, 0x800100B8};

// The editions in the record's field order: boot file, language; movie table, menu font,
// small-font widths and sign widths addresses; pal_timing, has_string_pack, double_hints,
// sign_count; signs; string pairs; string tables; second-argument strings; menu and fixed
// texts; the draw and pause call PCs. The Japanese edition lends texts, movies and speech
// only: no string pack, signs or call sites.
std::vector<LanguageEdition> build_editions() {
    return {
        {"SLES_087.13", "French", 0x80057A68, 0x8005786C, 0x800578AC, 0x800578F0, 1, 1, 0, 1,
         {{'k', "j"}},
         pairs(kFrenchPairs), {{0x8005725C, 16, 10, 0x80057CF4, 24}, {0x800572FC, 10, 6, 0x80057DE4, 16}},
         kSecondArgumentStrings, text_map<uint64_t>(kFrenchMenu), text_map<uint32_t>(kFrenchFixed),
         0x8001A4E0, 0x80042D64},
        {"SLES_087.14", "German", 0x80057548, 0x80057344, 0x80057384, 0x800573C8, 1, 1, 0, 4,
         {{'k', "j"}, {'l', "\x8F"}, {'m', "\x90"}, {'n', "SS"}},
         pairs(kGermanPairs), {{0x8005725C, 16, 10, 0x800577B0, 16}, {0x800572FC, 10, 6, 0x80057850, 10}},
         kSecondArgumentStrings, text_map<uint64_t>(kGermanMenu), text_map<uint32_t>(kGermanFixed),
         0x8001A518, 0x80042E08},
        {"SLPS_031.52", "Japanese", 0x800543DC, 0, 0, 0, 0, 0, 1, 0, {}, {}, {}, {}, {}, {}, 0, 0},
    };
}

}  // namespace

const std::vector<LanguageEdition>& language_editions() {
    // A local static: the first caller builds it, callers meanwhile wait for it.
    static const std::vector<LanguageEdition> editions = build_editions();
    return editions;
}

bool read_movie_values(const LanguageEdition& edition, std::span<const uint8_t> executable,
                       std::array<uint16_t, 20>& values) {
    values.fill(0);
    if (edition.pal_timing == 0) return true;
    const auto bytes = executable_bytes(executable, edition.movie_table_address + 0xA0, values.size() * 2);
    if (!bytes) return false;
    for (size_t i = 0; i < values.size(); ++i) values[i] = le16(bytes->data() + 2 * i);
    return true;
}

}  // namespace vantorque
