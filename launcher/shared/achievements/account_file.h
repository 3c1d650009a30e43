// The achievements account in "retroachievements.toml" in the data folder: the user name
// and the service's token, the token sealed for the current user so that a copy of the
// file is of no use to anyone else. The launcher writes it after a sign-in and removes it
// at sign-out; both programs read it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::achievements {

struct AccountRecord {
    std::string username;
    std::string token;  // plain: wiped by whoever holds it once used
};

std::filesystem::path account_file_path(const std::filesystem::path& data_folder);

// At least one byte, each printable ASCII but the quote and the backslash, so both values
// stand in TOML strings with no escape.
bool account_text_allowed(std::string_view text);

// Never raises: any problem reads as no account.
std::optional<AccountRecord> load_account_file(const std::filesystem::path& data_folder);
// Raises std::runtime_error with the player's message; a failure keeps the earlier file.
void save_account_file(const std::filesystem::path& data_folder, const AccountRecord& record);
// True when the file is gone afterwards (also when there was none).
bool remove_account_file(const std::filesystem::path& data_folder);

// The sealed token in base64, or nothing when the system refused.
std::optional<std::string> seal_token(const std::string& token);

// RFC 4648 with "=" padding; the decoding is strict (no line breaks, padding only at the end).
std::string base64_encode(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vantorque::achievements
