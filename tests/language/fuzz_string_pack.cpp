// Fuzz entry of the string pack, the call sites it pairs and the language module's reading
// of a pack. Byte 0: the number of string pairs (of 4); then per pair two u16 offsets into
// the executables' data; byte 17: the sign count (of 3); then the USA executable's data and
// the other's, half each, both after a header of zeros. A built pack must be one the
// language module reads: its layout whole, each entry's digest that of its USA string and
// each pair one the module takes, and the module's tables take it against the USA
// executable. The other half is also read as a pack against the USA executable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/language/disc/call_sites.h"
#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/string_pack.h"
#include "game/language/disc/text_format.h"
#include "game/language/text/text_tables.h"

namespace {

using namespace vantorque;

constexpr size_t kHeader = 18;
constexpr uint32_t kDataAddress = 0x80010000;

std::vector<uint8_t> executable(const uint8_t* data, size_t size) {
    std::vector<uint8_t> exe(2048, 0);
    exe.insert(exe.end(), data, data + size);
    return exe;
}

// The USA executable as guest memory, for the module's reading of a pack.
const std::vector<uint8_t>* running = nullptr;
uint32_t running_byte(uint32_t address) {
    const auto byte = executable_bytes(*running, address, 1);
    return byte ? (*byte)[0] : 0;
}

bool well_formed(const std::vector<uint8_t>& pack, const std::vector<uint8_t>& usa) {
    if (pack.empty()) return true;
    size_t at = 8;
    auto left = [&](size_t n) { return pack.size() >= at && pack.size() - at >= n; };
    if (!left(0) || !std::equal(pack.begin(), pack.begin() + 4, "VLP4")) return false;
    const uint32_t n = le32(pack.data() + 4);
    if (n < 1 || n > kMostPackEntries) return false;
    for (uint32_t k = 0; k < n; ++k) {
        if (!left(10)) return false;
        const std::string us = read_exe_string(usa, le32(pack.data() + at));
        const uint16_t length = le16(pack.data() + at + 8);
        at += 10;
        if (!left(length) || pack_digest(us) != le32(pack.data() + at - 6)) return false;
        const std::string x(pack.begin() + long(at), pack.begin() + long(at + length));
        language::TextFormat format;
        if (!language::module_takes(us, x, format)) return false;
        at += length;
    }
    if (!left(4)) return false;
    const uint32_t places = le32(pack.data() + at);
    at += 4;
    if (places > kMostPackPlaces || !left(8 * size_t(places) + 4)) return false;
    at += 8 * size_t(places);
    const uint32_t signs = le32(pack.data() + at);
    at += 4;
    return signs <= kMostPackSigns && pack.size() - at == 4 * size_t(signs);
}

}  // namespace

bool fuzz_string_pack(const uint8_t* data, size_t size) {
    if (size < kHeader) return true;
    LanguageEdition edition;
    for (uint32_t k = 0; k < data[0] % 5u; ++k)
        edition.string_pairs.push_back({kDataAddress + le16(data + 1 + 4 * k), kDataAddress + le16(data + 3 + 4 * k)});
    edition.sign_count = data[17] % 4;
    for (uint64_t k = 0; k < edition.sign_count; ++k) edition.signs.push_back({uint8_t('k' + k), k == 1 ? "SS" : "j"});
    edition.draw_call_pc = 0x8001A4E0;
    edition.pause_call_pc = 0x80042D64;
    const size_t half = (size - kHeader) / 2;
    const std::vector<uint8_t> usa = executable(data + kHeader, half);
    const std::vector<uint8_t> other = executable(data + kHeader + half, size - kHeader - half);

    for (const auto& [exe, routine] : {std::pair{&usa, 0x8001A46Cu}, std::pair{&other, edition.draw_call_pc}}) {
        const auto sites = find_call_sites(*exe, routine, 5);
        for (size_t i = 0; i < sites.size(); ++i)
            if (sites[i].shape.size() != 16 || (i > 0 && sites[i].address <= sites[i - 1].address)) return false;
    }
    running = &usa;
    language::TextTables tables;
    const size_t foreign = size - kHeader - half;
    if (tables.read(data + kHeader + half, uint32_t(foreign), running_byte) && tables.count() == 0) return false;

    std::vector<uint8_t> pack{7};
    std::string reason;
    if (!build_string_pack(usa, other, edition, pack, reason)) return !reason.empty();
    if (!reason.empty() || !well_formed(pack, usa)) return false;
    return pack.empty() || (tables.read(pack.data(), uint32_t(pack.size()), running_byte) && tables.count() > 0);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_string_pack(data, size)) __builtin_trap();
    return 0;
}
#endif
