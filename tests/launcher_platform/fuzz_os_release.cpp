// Fuzz entry of the os-release reader: any bytes as the file. A value is found only
// where a line begins with its name and "=", it is one line without its line break, and
// the machine's line keeps at most 126 characters of it or reads "?".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../fuzz/fuzz_folder.h"
#include "launcher/system/system_services.h"
#include "platform/system_info.h"

namespace {

bool begins_a_line(std::string_view text, const std::string& start) {
    for (size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at + 1))
        if (at == 0 || text[at - 1] == '\n') return true;
    return false;
}

size_t characters(const std::string& text) {
    size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

bool fuzz_os_release(const uint8_t* data, size_t size) {
    const auto file = fuzz_support::write_input("os-release", data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string name : {"NAME", "PRETTY_NAME", "ID", "VERSION_ID"}) {
        std::string value;
        if (platform_os_release_value(file.c_str(), name, &value)) {
            if (!begins_a_line(text, name + "=") || value.find('\n') != std::string::npos || value.size() >= size)
                return false;
        }
        const std::string shown = vantorque::launcher::read_windows_value(name, file);
        if (shown != "?" && (characters(shown) > 126 || shown.find('\n') != std::string::npos)) return false;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_os_release(data, size)) __builtin_trap();
    return 0;
}
#endif
