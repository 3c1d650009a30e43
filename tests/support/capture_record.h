// A capture store of one record in the store's own format: a page of guest code at a
// KSEG0 address with its 4-byte guard, its executed word and its dispatch entries.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vt_test {

inline std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// The words at `addr` (a page's start) and the entries, as "0x%08X" texts.
inline std::string capture_store(uint32_t addr, const std::vector<uint32_t>& code,
                                 const std::vector<std::string>& entries) {
    std::string page(4096 + 4, '\0');
    std::memcpy(page.data(), code.data(), code.size() * 4);
    char load[16];
    std::snprintf(load, sizeof load, "0x%08X", addr);
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "\"" : ", \"") + e + "\"";
    return std::string("[\n  {\n    \"schema\": \"morvelant overlay capture v3\",\n    \"load_addr\": \"") + load +
           "\",\n    \"size\": 4100,\n    \"guard_bytes\": 4,\n    \"bytes_b64\": \"" + base64(page) +
           "\",\n    \"executed_pcs\": [\"" + load + "\"],\n    \"dispatch_entry_pcs\": [" + list +
           "],\n    \"dispatch_entry_segments\": {\"kuseg\": [], \"kseg0\": [" + list +
           "], \"kseg1\": []},\n    \"function_entry_pcs\": [],\n    \"seeds\": [" + list + "]\n  }\n]\n";
}

}  // namespace vt_test
