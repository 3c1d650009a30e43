// Files read and written whole. Every read has a limit, so that no file a capsule folder
// holds can make the program read gigabytes.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "game/capsule/files/capsule_files.h"

namespace vantorque::capsule {

// Reads and writes files in one go for the other capsule code. The readers report trouble as an
// empty vector, so a missing, empty, oversized or unreadable file all look alike to the caller;
// the writers return a bool.
std::vector<uint8_t> read_file(const std::filesystem::path& path, size_t limit) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return {};
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < 1 || size > limit) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)) || in.gcount() != std::streamsize(size))
        return {};
    return bytes;
}

// Unlike read_file, this accepts a file shorter than asked and returns what there is.
std::vector<uint8_t> read_head(const std::filesystem::path& path, size_t count) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    // The vector was made at full size, so the part that was not read is cut off.
    bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed before the check, because buffered bytes may be written only now and a full disk
    // would show up here.
    out.close();
    return !out.fail();
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    return write_file(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace vantorque::capsule
