#include "game/language/disc/executable_tables.h"

#include <algorithm>

#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/usa_layout.h"

namespace vantorque {
namespace {

constexpr uint32_t kMovieTableBytes = 160;
constexpr uint32_t kMenuFontTableBytes = 64;
constexpr uint32_t kSmallWidthsBytes = 68;
constexpr uint32_t kMovieValues = 20;
constexpr uint32_t kBriefingWaits = 16;
constexpr int kLongestWait = 1200;
constexpr size_t kFirstControlName = 10;
constexpr size_t kControlNamesEnd = 20;
constexpr int kScreenWidth = 320;
constexpr int kWidestName = 256;

// Copies `length` bytes at the other executable's address to the patched copy's offset.
bool take(std::vector<uint8_t>& patched, uint32_t at, std::span<const uint8_t> other, uint32_t address,
          size_t length) {
    const auto bytes = executable_bytes(other, address, length);
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), patched.begin() + at);
    return true;
}

// The large slot a one-byte sign's glyph and width go to: -1 when the sign takes no slot
// (two bytes, a capital or the backquote), -2 when its byte names no slot it may take.
int sign_slot(const std::vector<uint8_t>& patched, const FontSign& sign) {
    if (sign.drawn_as.size() != 1) return -1;
    const auto d = static_cast<uint8_t>(sign.drawn_as[0]);
    if ((d >= 'A' && d <= 'Z') || d == 0x60) return -1;
    const int k = d - 'a';
    if (k >= 0 && k <= 45) return k;
    if ((k == 46 || k == 47) && patched[kLargeWidthsAt + k] == 0) return k;  // a slot still unused
    return -2;
}

bool copy_sign_widths(std::vector<uint8_t>& patched, std::span<const uint8_t> other, const LanguageEdition& edition) {
    for (const FontSign& sign : edition.signs) {
        const int k = sign_slot(patched, sign);
        if (k == -1) continue;
        if (k < 0) return false;
        const uint32_t address = edition.sign_widths_address + static_cast<uint32_t>(sign.code - 'a');
        if (!take(patched, kLargeWidthsAt + k, other, address, 1)) return false;
    }
    return true;
}

// 50 Hz movie values in the USA executable's terms.
void convert_movie_values(std::vector<uint8_t>& patched) {
    for (uint32_t i = 0; i < kMovieValues; ++i) {
        uint8_t* p = patched.data() + kMovieValuesAt + 2 * i;
        const int v = le16(p);
        put_le16(p, static_cast<uint16_t>(v == 0 ? 0 : (v - 12) / 2));
    }
}

// A control name's width in the small font: a space 4, each letter or digit its entry.
// -1 for any other byte, a name wider than 256 or a file without the table.
int name_width(std::span<const uint8_t> exe, const std::string& name) {
    if (exe.size() < kLargeWidthsAt) return -1;
    int width = 0;
    for (const char c : name) {
        int glyph = -1;
        if (c >= 'a' && c <= 'z') glyph = c - 'a';
        else if (c >= 'A' && c <= 'Z') glyph = 26 + (c - 'A');
        else if (c >= '0' && c <= '9') glyph = 52 + (c - '0');
        if (c == ' ')
            width += 4;
        else if (glyph < 0)
            return -1;
        else
            width += exe[kSmallWidthsAt + glyph];
        if (width > kWidestName) return -1;
    }
    return width;
}

}  // namespace

bool copy_executable_tables(std::vector<uint8_t>& patched, std::span<const uint8_t> other,
                            const LanguageEdition& edition) {
    if (patched.size() < kUsaExecutableLeast) return false;
    if (!take(patched, kMovieTableAt, other, edition.movie_table_address, kMovieTableBytes)) return false;
    if (edition.has_string_pack &&
        (!take(patched, kMenuFontTableAt, other, edition.menu_font_address, kMenuFontTableBytes) ||
         !take(patched, kSmallWidthsAt, other, edition.font_widths_address, kSmallWidthsBytes) ||
         !copy_sign_widths(patched, other, edition)))
        return false;
    if (edition.pal_timing) convert_movie_values(patched);
    return true;
}

bool place_control_names(std::vector<uint8_t>& patched, std::span<const uint8_t> unpatched,
                         const std::vector<std::string>& usa_strings, const std::vector<std::string>& other_strings) {
    if (usa_strings.size() < kControlNamesEnd || other_strings.size() < kControlNamesEnd) return false;
    for (size_t i = kFirstControlName; i < kControlNamesEnd; ++i) {
        const int w_usa = name_width(unpatched, usa_strings[i]);
        const int w_new = name_width(patched, other_strings[i]);
        if (w_usa < 0 || w_new < 0) return false;
        const size_t at = kLabelRecordsAt + 8 * i;
        // In 64 bits: an x near the ends of the i32 range must not overflow the sums.
        const int64_t x = static_cast<int32_t>(le32(unpatched.data() + at));
        const int64_t moved = x >= kScreenWidth / 2 ? std::min<int64_t>(x, kScreenWidth - w_new)
                                                   : std::max<int64_t>(0, x + w_usa - w_new);
        put_le32(patched.data() + at, static_cast<uint32_t>(moved));
    }
    return true;
}

bool read_briefing_waits(std::span<const uint8_t> other, const LanguageEdition& edition, std::array<int16_t, 16>& waits) {
    const auto bytes = executable_bytes(other, edition.movie_table_address - 2 * kBriefingWaits, 2 * kBriefingWaits);
    if (!bytes) return false;
    const uint32_t d = edition.pal_timing ? 49761 : 59826;  // the consoles' frames in 1000 s, at 50 and 60 Hz
    std::array<int16_t, 16> ticks{};
    for (uint32_t i = 0; i < kBriefingWaits; ++i) {
        const int w = static_cast<int16_t>(le16(bytes->data() + 2 * i));
        if (w < 0 || w > kLongestWait) return false;
        ticks[i] = static_cast<int16_t>((uint32_t(w) * 60000u + d - 1) / d);
    }
    waits = ticks;
    return true;
}

}  // namespace vantorque
