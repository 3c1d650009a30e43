/* A replacement-tree pack's config.yaml: not general YAML but a line subset (top-level
 * "key: value" lines, comments, one-line scalars with optional quotes, and the indented
 * lines of one block, Aliases, mapping a replacement name to an image inside the
 * replacements folder). Every problem is one message in the pack's error list, and a bad
 * line never stops the lines after it. */
#ifndef MORVELANT_TEXPACKS_CONFIG_YAML_H
#define MORVELANT_TEXPACKS_CONFIG_YAML_H
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

struct ReplacementTreePack;

constexpr uintmax_t TEXPACK_CONFIG_MAX_BYTES = 1048576;
constexpr size_t TEXPACK_CONFIG_MAX_LINE = 4096;

/* Read once per load, after the scan filled the entry table, so scanned files win over
 * aliases of the same name. A missing file leaves the defaults and reports nothing. The
 * entry table's limit error is not caught: it ends the reading and reaches the caller. */
void texpack_parse_config_yaml(ReplacementTreePack& pack, const std::filesystem::path& path);

/* A key's or value's text as its scalar: trimmed; the inside of quotes that enclose all
 * of it, as it stands; otherwise cut at the first " #" and trimmed again. */
std::string_view texpack_yaml_scalar(std::string_view text);

#endif
