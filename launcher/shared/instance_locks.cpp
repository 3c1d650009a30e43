#include "launcher/shared/instance_locks.h"

#include <cstdint>
#include <utility>

#include "platform/instance_lock.h"

namespace fs = std::filesystem;

namespace vantorque {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// UTF-8 to UTF-16 units, each byte that starts no valid sequence (overlong, surrogate,
// past U+10FFFF, cut short) giving U+FFFD: a least conversion until the launcher's text
// conversions take its place.
std::u16string utf16_units(const std::string& text) {
    std::u16string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        auto at = [&](size_t k) { return i + k < n ? static_cast<unsigned char>(text[i + k]) : 0; };
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if (c >= 0xC2 && c <= 0xDF && continuation(at(1))) {
            code = (uint32_t(c & 0x1F) << 6) | (at(1) & 0x3F);
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF && continuation(at(1)) && continuation(at(2)) &&
                   !(c == 0xE0 && at(1) < 0xA0) && !(c == 0xED && at(1) > 0x9F)) {
            code = (uint32_t(c & 0x0F) << 12) | (uint32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
            length = 3;
        } else if (c >= 0xF0 && c <= 0xF4 && continuation(at(1)) && continuation(at(2)) && continuation(at(3)) &&
                   !(c == 0xF0 && at(1) < 0x90) && !(c == 0xF4 && at(1) > 0x8F)) {
            code = (uint32_t(c & 0x07) << 18) | (uint32_t(at(1) & 0x3F) << 12) | (uint32_t(at(2) & 0x3F) << 6) |
                   (at(3) & 0x3F);
            length = 4;
        }
        if (code >= 0x10000) {
            out += char16_t(0xD800 + ((code - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += length;
    }
    return out;
}

// FNV-1a 64 over the path's UTF-16LE bytes. Linux paths differ by letter case, so no
// case is folded.
std::string folder_key(const fs::path& folder) {
    uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : utf16_units(folder.string())) {
        for (const unsigned byte : {unsigned(unit & 0xFF), unsigned(unit >> 8)}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    return std::to_string(hash);
}

// A trailing separator is kept for a part that does not exist yet: one name either way.
fs::path without_trailing_separator(fs::path path) {
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

}  // namespace

std::string game_mutex_name(const fs::path& data_folder) {
    std::error_code ec;
    const fs::path form = fs::weakly_canonical(data_folder, ec);
    return "VantorqueGame-" + folder_key(without_trailing_separator(ec ? data_folder : form));
}

std::string launcher_mutex_name(const fs::path& data_folder) {
    return "VantorqueLauncher-" + folder_key(without_trailing_separator(fs::weakly_canonical(data_folder)));
}

bool mutex_exists(const std::string& name) { return platform_instance_held(name.c_str()) != 0; }

bool game_is_running(const fs::path& data_folder) { return mutex_exists(game_mutex_name(data_folder)); }

LauncherInstance::LauncherInstance(LauncherInstance&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

LauncherInstance& LauncherInstance::operator=(LauncherInstance&& other) noexcept {
    if (this != &other) {
        platform_instance_unlock(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

LauncherInstance::~LauncherInstance() { platform_instance_unlock(handle_); }

LauncherInstance hold_launcher_instance(const fs::path& data_folder) {
    const std::string name = launcher_mutex_name(data_folder);
    LauncherInstance instance;
    int handle = -1, error = 0;
    if (platform_instance_lock(name.c_str(), &handle, &error) == PLATFORM_LOCK_TAKEN) instance.handle_ = handle;
    return instance;
}

}  // namespace vantorque
