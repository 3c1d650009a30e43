/*
 * Turns a file or a string into a TOML value: the file reader gathers the bytes and hands them to
 * the text reader, which tests the encoding, then parses, using the given name in errors.
 */
#include "config/toml_read.h"

#include <fstream>
#include <iterator>
#include <sstream>

toml::value toml_read_text(const std::string& text, const std::string& name) {
    const std::size_t bad = utf8_invalid_at(text);
    if (bad != std::string_view::npos)
        throw toml_read_error(name + ": not UTF-8 text (byte " + std::to_string(bad) + ")");
    std::istringstream stream(text);
    return toml::parse(stream, name);
}

toml::value toml_read_file(const std::filesystem::path& path) {
    // Binary mode avoids newline translation, so a reported byte offset matches the file on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw toml_read_error(path.string() + ": cannot be opened");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw toml_read_error(path.string() + ": read error");
    return toml_read_text(text, path.string());
}
