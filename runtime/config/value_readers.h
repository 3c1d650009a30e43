/* Readers for the value forms of game.toml: hexadecimal text, digest lists,
 * project-relative paths and numbers. Every failure throws std::runtime_error
 * with the field's fixed message (or the TOML library's own type error). */
#ifndef VT_CONFIG_VALUE_READERS_H
#define VT_CONFIG_VALUE_READERS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <toml.hpp>

// Guest address or instruction word written as hexadecimal text, with or without
// "0x", optionally signed, surrounded by white space. Anything else after the
// digits is refused: a typo must not become another address.
std::uint32_t parse_hex_field(std::string_view text, std::string_view label);

// Array of 64-digit SHA-256 texts under `key` of [game]; lower-cased, file order.
// Empty when the key is absent.
std::vector<std::string> read_hash_list(const toml::value& table, const std::string& key);

// A folder named by game.toml must stay inside the project.
void check_project_path(std::string_view text, std::string_view label);

// A TOML float, or an integer widened to double. The caller checks presence.
double read_number_as_double(const toml::value& table, const std::string& key);

/* Shared by the section readers. */

template <typename... Args>
[[noreturn]] void config_fail(fmt::format_string<Args...> format, Args&&... args) {
    throw std::runtime_error(fmt::format(format, std::forward<Args>(args)...));
}

// Optional key of a given TOML type; a present key of another type is the
// library's type error, never silently the default.
template <typename T>
T read_or(const toml::value& table, const std::string& key, T fallback) {
    return table.contains(key) ? toml::find<T>(table, key) : std::move(fallback);
}

// The low 32 bits of a TOML integer, as game.toml's 32-bit fields keep them.
std::int32_t read_i32_or(const toml::value& table, const std::string& key, std::int32_t fallback);

std::uint32_t read_hex(const toml::value& table, const std::string& key, std::string_view label);
// Array of hexadecimal strings in file order; empty when the key is absent.
std::vector<std::uint32_t> read_hex_list(const toml::value& table, const std::string& key,
                                         std::string_view label);

std::string lower_ascii(std::string text);

// Sets `field` from the key when present (the TOML type must match); says whether it was.
template <typename T>
bool read_into(const toml::value& table, const std::string& key, T& field) {
    if (!table.contains(key)) return false;
    field = toml::find<T>(table, key);
    return true;
}

// Integer range test of game.toml's ranged keys: compared as unsigned 64-bit
// values, so a negative integer is out of any range.
inline bool in_range_u64(std::int64_t value, std::uint64_t low, std::uint64_t high) {
    const auto u = static_cast<std::uint64_t>(value);
    return u >= low && u <= high;
}

// An integer key judged by `fits`; a refused value fails with `message`, whose
// "{}" is the integer as read. Says whether the key was present.
template <typename Field, typename Fits>
bool read_checked_int(const toml::value& table, const std::string& key, Field& field, Fits fits,
                      std::string_view message) {
    if (!table.contains(key)) return false;
    const auto value = toml::find<std::int64_t>(table, key);
    if (!fits(value)) config_fail("{}", fmt::format(fmt::runtime(message), value));
    field = static_cast<Field>(value);
    return true;
}

inline auto int_within(std::uint64_t low, std::uint64_t high) {
    return [=](std::int64_t v) { return in_range_u64(v, low, high); };
}

// Boolean keys read into the fields of one record, in the order given.
template <typename Record>
struct flag_key {
    const char* key;
    bool Record::*field;
};

template <typename Record>
void read_flags(const toml::value& table, std::initializer_list<flag_key<Record>> keys, Record& record) {
    for (const auto& k : keys) read_into(table, k.key, record.*k.field);
}

inline std::uint32_t low32(std::int64_t value) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)); }

// The physical address of a guest address, as configuration checks compare them.
inline std::uint32_t guest_physical(std::uint32_t address) { return address & 0x1FFFFFFFu; }

#endif
