/*
 * Keeps an account's name and sealed token in a small TOML file in the data folder. Saving checks
 * both texts, seals the token, encodes it as base64 and moves a finished temporary file into
 * place; loading goes the other way and checks the texts again. Loading answers none for whatever
 * goes wrong, while saving raises an error with a message for each failed step.
 */
#include "launcher/shared/achievements/account_file.h"

#include <stdexcept>
#include <system_error>

#include "config/toml_read.h"
#include "platform/atomic_file.h"
#include "platform/secret_seal/secret_seal.h"

namespace fs = std::filesystem;
using vantorque::platform::wipe_secret;

namespace vantorque::achievements {

namespace {

constexpr std::string_view kSealing = "user-key";  // the Windows edition writes "dpapi"
// Passed to both seal_secret and unseal_secret, so the two calls always name the same purpose.
constexpr std::string_view kPurpose = "RetroAchievements";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::string> unseal(const std::string& base64) {
    auto sealed = base64_decode(base64);
    if (!sealed) return std::nullopt;
    auto plain = platform::unseal_secret(*sealed, kPurpose);
    if (!plain) return std::nullopt;
    std::string token(plain->begin(), plain->end());
    // The bytes were copied into the string, so this buffer is wiped before it is freed; the
    // caller now holds the token.
    wipe_secret(*plain);
    return token;
}

}  // namespace

fs::path account_file_path(const fs::path& data_folder) { return data_folder / "retroachievements.toml"; }

// Printable ASCII without space, double quote or backslash. save_account_file relies on this when
// it puts the name between TOML quotes without escaping.
bool account_text_allowed(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < 0x21 || c > 0x7E || c == '"' || c == '\\') return false;
    return true;
}

std::optional<AccountRecord> load_account_file(const fs::path& data_folder) {
    try {
        const toml::value document = toml_read_file(account_file_path(data_folder));
        // Tested before anything is unsealed: a file sealed in another way, such as "dpapi", is
        // treated as no account. A missing key or a value of another type makes toml::find throw,
        // which ends in the catch below.
        if (toml::find<std::string>(document, "sealing") != kSealing) return std::nullopt;
        AccountRecord record;
        record.username = toml::find<std::string>(document, "username");
        std::string sealed = toml::find<std::string>(document, "token");
        auto token = unseal(sealed);
        if (!token) return std::nullopt;
        record.token = std::move(*token);
        // The file may have been edited by hand, so what was read must meet the same rule as what
        // is saved. A token that came out of the seal is wiped even when the record is refused.
        if (!account_text_allowed(record.username) || !account_text_allowed(record.token)) {
            wipe_secret(record.token);
            return std::nullopt;
        }
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void save_account_file(const fs::path& data_folder, const AccountRecord& record) {
    // Both this check and the sealing come before any file is opened, so a failure in either
    // leaves the saved account as it was.
    if (!account_text_allowed(record.username) || !account_text_allowed(record.token))
        throw std::runtime_error("The account's name or token has characters it cannot have");
    const auto sealed = seal_token(record.token);
    if (!sealed) throw std::runtime_error("The system did not seal the sign-in token");
    const std::string text = "username = \"" + record.username + "\"\ntoken = \"" + *sealed + "\"\nsealing = \"" +
                             std::string(kSealing) + "\"\n";

    const fs::path target = account_file_path(data_folder);
    fs::path temp = target;
    temp += ".new";
    // A ".new" left by an earlier run is replaced; the temporary is ours alone (0600).
    platform_atomic_file* file = platform_atomic_begin_named(target.c_str(), temp.c_str(), nullptr);
    if (!file) throw std::runtime_error("The account file cannot be written");
    // Finish runs only after a write that succeeded; if either fails, the temporary is given up
    // and the target has not been replaced.
    if (platform_atomic_write(file, text.data(), text.size()) != 0 || platform_atomic_finish(file) != 0) {
        platform_atomic_abandon(file);
        throw std::runtime_error("The account file cannot be written");
    }
    // A failed move removes the temporary; a failed folder sync after it still placed the file.
    int renamed = 0;
    platform_atomic_commit_with(file, nullptr, &renamed);
    if (!renamed) throw std::runtime_error("The account file cannot be put in place");
}

bool remove_account_file(const fs::path& data_folder) {
    const fs::path path = account_file_path(data_folder);
    std::error_code error;
    // A file that is not there is no error for remove, so removing twice succeeds both times.
    fs::remove(path, error);
    if (error) return false;
    const fs::file_status status = fs::status(path, error);
    // The type is looked at before the error code, since status may set the code for a missing
    // path as well.
    if (status.type() == fs::file_type::not_found) return true;
    return !error && status.type() == fs::file_type::none;
}

std::optional<std::string> seal_token(const std::string& token) {
    const std::vector<uint8_t> plain(token.begin(), token.end());
    auto sealed = platform::seal_secret(plain, kPurpose);
    std::vector<uint8_t> wiped = plain;
    wipe_secret(wiped);
    if (!sealed) return std::nullopt;
    // The base64 text has no quote or backslash, so it too fits between TOML quotes as it is.
    return base64_encode(*sealed);
}

std::string base64_encode(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t left = bytes.size() - at;
        // Three bytes make one 24-bit group, with zeros for those missing at the end. "Ma" gives
        // 0x4D6100, whose six-bit parts are 19, 22 and 4, and the last place becomes "=": "TWE=".
        const uint32_t group = uint32_t(bytes[at]) << 16 | (left > 1 ? uint32_t(bytes[at + 1]) << 8 : 0) |
                               (left > 2 ? bytes[at + 2] : 0);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
    // Whole groups of four are required, so the inner loop cannot run past the end. Empty text
    // passes and gives an empty vector, not none.
    if (text.size() % 4) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        uint32_t group = 0;
        int pads = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[at + k];
            if (c == '=') {
                // Padding may stand only in the third or fourth place of the last group: one
                // character alone carries six bits, too few for a byte.
                if (!last || k < 2) return std::nullopt;
                ++pads;
                group <<= 6;
                continue;
            }
            const int value = base64_value(c);
            // A character after a "=" is refused too, so "TW=E" gives none.
            if (value < 0 || pads) return std::nullopt;
            group = group << 6 | uint32_t(value);
        }
        bytes.push_back(uint8_t(group >> 16));
        // Each "=" takes one byte off the group: "TWE=" gives 0x4D and 0x61, and "TQ==" gives 0x4D
        // alone.
        if (pads < 2) bytes.push_back(uint8_t(group >> 8));
        if (pads < 1) bytes.push_back(uint8_t(group));
    }
    return bytes;
}

}  // namespace vantorque::achievements
