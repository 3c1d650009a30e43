// The small value rules the manifest reader, the resolver and the selection editor share.
// They answer by result only and never throw; read_file_bytes alone writes a text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

bool mod_group_name_valid(const std::string& text);
ModVersion parse_semantic_version(const std::string& text);
bool parse_channel(const std::string& text, ModChannel& out);
bool parse_canonical_int64(const std::string& text, int64_t& out);
bool parse_hex_bytes(const std::string& text, ModBytes& out);
bool parse_integer_op(const std::string& text, ModIntegerOp& out);
bool parse_value_encoding(const std::string& text, ModValueEncoding& out);
int value_encoding_width(ModValueEncoding encoding);
bool integer_value_selectable(int64_t value, int64_t min, int64_t step);
std::vector<std::pair<int64_t, int64_t>> patch_field_ranges(const ModPatchField& field);
bool is_linked_lui_ori(const ModBytes& guard, int64_t offset);
bool is_lowercase_sha256(const std::string& text);
bool is_http_url(const std::string& text);
bool is_safe_relative_path(const std::string& text);

// Largest file the package code reads whole.
constexpr uint64_t kModFileLimit = 268435456;
bool read_file_bytes(const std::filesystem::path& path, ModBytes& out, std::string* error);
std::string sha256_hex(const ModBytes& bytes);

// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool is_valid_utf8(const std::string& text);

// A TOML basic string of any bytes: backslash and quote escaped, line feed and carriage
// return as \n and \r, the other control bytes as \u00XX.
std::string toml_quote(const std::string& text);

}  // namespace MorvelantV4
