// Fuzz entry of the tables read from the other disc's executable. Bytes 0-15: the file
// offsets of the movie table, the menu's 64-byte table, the small-font and the sign widths
// (any value: an offset below the file wraps as a guest address would); byte 16: bit 0
// pal_timing, bit 1 has_string_pack; byte 17: the sign count (of 5); bytes 18-25: up to
// four signs, code and drawn byte (0: "SS"); then the other executable. The patched USA
// copy may change only in its tables, waits stay in range, moved labels stay on the
// screen, and a trailing blank never widens a text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/language/disc/executable_tables.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/menu_width.h"
#include "game/language/disc/signs.h"
#include "game/language/disc/usa_layout.h"

namespace {

using namespace vantorque;

constexpr size_t kHeader = 26;

const std::vector<uint8_t>& usa_executable() {
    static const std::vector<uint8_t> exe = [] {
        std::vector<uint8_t> e(kUsaExecutableLeast, 0);
        for (uint32_t i = 0; i < 20; ++i) put_le32(e.data() + kLabelRecordsAt + 8 * i, i < 15 ? 40 + 6 * i : 200 + 6 * i);
        std::fill(e.begin() + kSmallWidthsAt, e.begin() + kSmallWidthsAt + 68, 6);
        std::fill(e.begin() + kLargeWidthsAt, e.begin() + kLargeWidthsAt + 46, 10);
        return e;
    }();
    return exe;
}

LanguageEdition edition_of(const uint8_t* h) {
    LanguageEdition e;
    uint32_t* addresses[] = {&e.movie_table_address, &e.menu_font_address, &e.font_widths_address,
                             &e.sign_widths_address};
    for (int i = 0; i < 4; ++i) *addresses[i] = le32(h + 4 * i) + 0x80010000u - 0x800u;
    e.pal_timing = h[16] & 1;
    e.has_string_pack = (h[16] >> 1) & 1;
    e.sign_count = h[17] % 5;
    for (uint64_t k = 0; k < e.sign_count; ++k)
        e.signs.push_back({h[18 + 2 * k], h[19 + 2 * k] ? std::string(1, char(h[19 + 2 * k])) : "SS"});
    return e;
}

bool inside_tables(size_t i) {
    return (i >= kMenuFontTableAt && i < kLargeWidthsAt + 48) || i >= kMovieTableAt;
}

// Ten control names cut from the bytes, twelve at most each.
std::vector<std::string> names_from(std::span<const uint8_t> bytes) {
    std::vector<std::string> names(20, "KEY");
    for (size_t i = 10; i < 20; ++i) {
        const size_t at = std::min(bytes.size(), (i - 10) * 12);
        const size_t length = std::min<size_t>(bytes.size() - at, 12);
        names[i].assign(reinterpret_cast<const char*>(bytes.data() + at), length);
    }
    return names;
}

}  // namespace

bool fuzz_executable_tables(const uint8_t* data, size_t size) {
    if (size < kHeader) return true;
    const LanguageEdition edition = edition_of(data);
    const std::span<const uint8_t> other(data + kHeader, size - kHeader);
    const std::vector<uint8_t>& usa = usa_executable();

    std::vector<uint8_t> patched = usa;
    copy_executable_tables(patched, other, edition);
    if (patched.size() != usa.size()) return false;
    for (size_t i = 0; i < usa.size(); ++i)
        if (patched[i] != usa[i] && !inside_tables(i)) return false;

    std::array<int16_t, 16> waits{};
    if (read_briefing_waits(other, edition, waits) &&
        std::any_of(waits.begin(), waits.end(), [](int16_t w) { return w < 0 || w > 1447; }))
        return false;

    std::vector<uint8_t> placed = patched;
    if (place_control_names(placed, usa, names_from({}), names_from(other))) {
        for (size_t i = 0; i < placed.size(); ++i) {
            const bool label = i >= kLabelRecordsAt + 80 && i < kLabelRecordsAt + 160 && (i - kLabelRecordsAt) % 8 < 4;
            if (placed[i] != patched[i] && !label) return false;
        }
        for (size_t k = 10; k < 20; ++k) {
            const auto x = static_cast<int32_t>(le32(placed.data() + kLabelRecordsAt + 8 * k));
            if (x < 0 || x > 320) return false;
        }
    }

    const std::string text(reinterpret_cast<const char*>(other.data()), std::min<size_t>(other.size(), 200));
    // A blank adds no width unless it ends a text on a '%' or is itself a sign's code.
    if (!text.empty() && text.back() != '%' && !sign_of(edition, ' ')) {
        const uint32_t width = menu_text_width(patched, text, edition);
        if (width != kUnmeasurable && menu_text_width(patched, text + " ", edition) != width) return false;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_executable_tables(data, size)) __builtin_trap();
    return 0;
}
#endif
