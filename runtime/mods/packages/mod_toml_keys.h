// Key access shared by the readers of the package code's TOML files: strict keys end the
// reading with the TOML library's message, lenient ones count as absent when given with
// another type. A rule that fails throws ReadError with its message.
#pragma once
#include <set>
#include <stdexcept>
#include <string>
#include <toml.hpp>

namespace MorvelantV4::mod_toml {

struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void refuse(const std::string& message) { throw ReadError(message); }

inline bool has(const toml::value& table, const std::string& key) { return table.is_table() && table.contains(key); }

template <typename T>
T optional_key(const toml::value& table, const std::string& key, T fallback) {
    return has(table, key) ? toml::find<T>(table, key) : fallback;
}

inline std::string lenient_string(const toml::value& table, const std::string& key, const std::string& fallback) {
    if (!has(table, key) || !table.at(key).is_string()) return fallback;
    return table.at(key).as_string().str;
}

inline bool lenient_bool(const toml::value& table, const std::string& key, bool fallback) {
    if (!has(table, key) || !table.at(key).is_boolean()) return fallback;
    return table.at(key).as_boolean();
}

inline int64_t lenient_int(const toml::value& table, const std::string& key, int64_t fallback) {
    if (!has(table, key) || !table.at(key).is_integer()) return fallback;
    return table.at(key).as_integer();
}

// A table's entries; an absent key gives none.
inline const toml::table& table_of(const toml::value& parent, const std::string& key) {
    static const toml::table none;
    return has(parent, key) ? toml::find(parent, key).as_table() : none;
}

// The entries of an array of tables; an absent key gives none.
inline const toml::array& entries(const toml::value& root, const std::string& key) {
    static const toml::array none;
    return has(root, key) ? toml::find(root, key).as_array() : none;
}

// Sub-tables that list their keys refuse the others; the first by name is reported.
inline void refuse_unknown_keys(const toml::value& table, const std::set<std::string>& known, const std::string& prefix) {
    std::set<std::string> keys;
    for (const auto& [k, v] : table.as_table()) keys.insert(k);
    for (const auto& k : keys)
        if (!known.count(k)) refuse(prefix + k);
}

}  // namespace MorvelantV4::mod_toml
