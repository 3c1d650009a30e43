#include "texpacks/config_yaml.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "texpacks/pack_text.h"
#include "texpacks/texture_key.h"
#include "texpacks/tree_pack.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The whole file, or false when it passes the size limit (also while it is being read,
// in case it grew after its size was taken).
bool read_bounded(const std::filesystem::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text->append(chunk, size_t(in.gcount()));
        if (text->size() > TEXPACK_CONFIG_MAX_BYTES) return false;
    }
    return true;
}

// The alias path as a relative path that stays inside the replacements folder, or false.
// Separators and roots are judged as a Windows pack means them, so that a path another
// build would refuse ("C:x.png", "..\x.png") is refused here too.
bool alias_path(std::string_view value, std::filesystem::path* out) {
    if (value.empty() || value.find('\0') != std::string_view::npos) return false;
    std::string text(value);
    for (char& c : text)
        if (c == '\\') c = '/';
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (text[0] == '/' || drive) return false;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('/', at), text.size());
        if (std::string_view(text).substr(at, end - at) == "..") return false;
        at = end + 1;
    }
    if (!texpack_is_image_extension(text)) return false;
    *out = std::filesystem::path(text);
    return true;
}

void add_alias(ReplacementTreePack& pack, std::string_view key, std::string_view value, TexpackLines& lines) {
    TextureKey parsed;
    const std::string name(key);
    if (name.find('\0') != std::string::npos || !texpack_parse_replacement_name(name.c_str(), &parsed)) {
        texpack_add_pack_error(pack, "invalid alias key");
        return;
    }
    if (value == "|" || value == "|-" || value == ">" || value == ">-") {
        // A block holds exactly one line, which is consumed here whatever it holds.
        std::string_view next;
        if (!lines.next(&next)) {
            texpack_add_pack_error(pack, "unsupported alias block");
            return;
        }
        const size_t indent = next.find_first_not_of(" \t");
        if (indent != std::string_view::npos && indent < 4) {
            texpack_add_pack_error(pack, "unsupported alias block");
            return;
        }
        value = texpack_trim(next);
    }
    std::filesystem::path relative;
    if (!alias_path(value, &relative)) {
        texpack_add_pack_error(pack, "unsupported alias path");
        return;
    }
    const std::filesystem::path target = pack.replacement_dir / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(target, ec)) {
        texpack_add_pack_error(pack, "alias target missing");
        return;
    }
    // A name the scan (or an earlier alias) already gave keeps its entry, unmarked.
    if (texpack_find_entry(pack, texpack_dump_name(parsed))) return;
    texpack_add_entry(pack, parsed, target);
}

void read_lines(ReplacementTreePack& pack, std::string_view text) {
    TexpackLines lines(text);
    bool aliases = false;
    std::string_view line;
    while (lines.next(&line)) {
        const std::string_view trimmed = texpack_trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (line.size() > TEXPACK_CONFIG_MAX_LINE) {
            texpack_add_pack_error(pack, "oversized config.yaml line");
            continue;
        }
        const size_t colon = trimmed.find(':');
        if (colon == std::string_view::npos) {
            texpack_add_pack_error(pack, "unsupported config.yaml syntax");
            continue;
        }
        const std::string_view key = texpack_yaml_scalar(trimmed.substr(0, colon));
        const std::string_view value = texpack_yaml_scalar(trimmed.substr(colon + 1));
        if (!is_blank(line[0])) {
            aliases = key == "Aliases";
            if (!aliases && !texpack_apply_config_option(pack, key, value))
                texpack_add_pack_error(pack, std::string("unsupported config.yaml option: ").append(key));
        } else if (!aliases) {
            texpack_add_pack_error(pack, std::string("unsupported nested config.yaml option: ").append(key));
        } else {
            add_alias(pack, key, value, lines);
        }
    }
}

}  // namespace

std::string_view texpack_yaml_scalar(std::string_view text) {
    text = texpack_trim(text);
    if (text.size() < 2) return text;
    const char open = text.front();
    if ((open == '\'' || open == '"') && text.back() == open) return text.substr(1, text.size() - 2);
    if (const size_t comment = text.find(" #"); comment != std::string_view::npos)
        return texpack_trim(text.substr(0, comment));
    return text;
}

void texpack_parse_config_yaml(ReplacementTreePack& pack, const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;  // no file, or no status: the defaults stand
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::string text;
    if (ec || size > TEXPACK_CONFIG_MAX_BYTES || !read_bounded(path, &text)) {
        texpack_add_pack_error(pack, "config.yaml exceeds 1 MiB");
        return;
    }
    read_lines(pack, text);
}
