// capsule.toml: written line by line in a fixed order; the frame count and the aspect are
// read back from their lines alone, the language through the TOML reader.
#include <cstdio>
#include <exception>

#include "config/toml_read.h"
#include "game/capsule/files/capsule_files.h"

namespace vantorque::capsule {
namespace {

// The first line that begins with `key`, from just after it to its end.
std::optional<std::string_view> line_after(std::string_view text, std::string_view key) {
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, key.size()) == key) return line.substr(key.size());
        at = end + 1;
    }
    return std::nullopt;
}

// Decimal digits from the start of `s` up to `max`; how many were read (0 when none or
// the value is over `max`).
size_t read_decimal(std::string_view s, uint64_t max, uint64_t& value) {
    value = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + uint64_t(s[i] - '0');
        if (value > max) return 0;
    }
    return i;
}

bool line_ends(std::string_view rest) { return rest.empty() || rest[0] == '\r'; }

}  // namespace

std::string compose_description(const Description& d) {
    char head[512];
    std::snprintf(head, sizeof head,
                  "frames = %zu\ncodegen_hash = \"0x%08X\"\nentry_pc = \"0x%08X\"\nended = \"%s\"\npresented = "
                  "%zu\nlost = %u\nmarks = %zu\nfrom_boot = %s\n",
                  d.frames, d.codegen_hash, d.entry_pc, d.ended.c_str(), d.presented, d.lost, d.marks,
                  d.from_boot ? "true" : "false");
    std::string out = head;
    out += "language = \"" + d.language + "\"\n";
    if (d.aspect_numerator != 0 && d.aspect_denominator != 0)
        out += "aspect = \"" + std::to_string(d.aspect_numerator) + ":" + std::to_string(d.aspect_denominator) + "\"\n";
    return out;
}

uint32_t read_frames(std::string_view text) {
    const auto rest = line_after(text, "frames = ");
    if (!rest) return 0;
    uint64_t value = 0;
    const size_t n = read_decimal(*rest, 4294967295u, value);
    return n > 0 && line_ends(rest->substr(n)) ? uint32_t(value) : 0;
}

bool read_aspect(std::string_view text, uint32_t& numerator, uint32_t& denominator) {
    numerator = denominator = 0;
    auto rest = line_after(text, "aspect = \"");
    if (!rest) return false;
    uint64_t a = 0, b = 0;
    const size_t n = read_decimal(*rest, 99999, a);
    if (n == 0 || a == 0 || rest->substr(n, 1) != ":") return false;
    const std::string_view after = rest->substr(n + 1);
    const size_t m = read_decimal(after, 99999, b);
    if (m == 0 || b == 0 || after.substr(m, 1) != "\"" || !line_ends(after.substr(m + 1))) return false;
    numerator = uint32_t(a);
    denominator = uint32_t(b);
    return true;
}

std::optional<std::string> read_language(const std::string& text) {
    toml::value root;
    try {
        root = toml_read_text(text, "capsule.toml");
    } catch (const std::exception&) {
        return std::string();
    }
    if (!root.is_table() || !root.contains("language")) return std::nullopt;
    const toml::value& v = root.at("language");
    if (!v.is_string()) return std::string();
    const std::string s = v.as_string();
    for (const char* known : {"English", "French", "German", "Japanese"})
        if (s == known) return s;
    return std::string();
}

}  // namespace vantorque::capsule
