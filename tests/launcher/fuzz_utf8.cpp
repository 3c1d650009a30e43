// Fuzz entry of the text conversions: any bytes as UTF-8 text and as UTF-16 units. The
// lenient road always gives well-formed text; it keeps the input exactly when the strict
// road accepts it, and a lone surrogate is all it changes on the way back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "launcher/shared/text_conversions.h"

using namespace vantorque::launcher;

namespace {

bool well_formed(const std::string& text) {
    try {
        path_from_utf8(text);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

bool fuzz_utf8(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string there_and_back = wide_to_utf8(utf8_to_wide(bytes));
    if (!well_formed(there_and_back)) return false;
    if ((there_and_back == bytes) != well_formed(bytes)) return false;
    if (well_formed(bytes) && path_to_utf8(path_from_utf8(bytes)) != bytes) return false;

    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::u16string expected = units;
    for (size_t i = 0; i < expected.size(); ++i) {
        const bool high = expected[i] >= 0xD800 && expected[i] <= 0xDBFF;
        if (high && i + 1 < expected.size() && expected[i + 1] >= 0xDC00 && expected[i + 1] <= 0xDFFF) {
            ++i;
        } else if (expected[i] >= 0xD800 && expected[i] <= 0xDFFF) {
            expected[i] = 0xFFFD;
        }
    }
    const std::string encoded = wide_to_utf8(units);
    return well_formed(encoded) && utf8_to_wide(encoded) == expected;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_utf8(data, size)) __builtin_trap();
    return 0;
}
#endif
