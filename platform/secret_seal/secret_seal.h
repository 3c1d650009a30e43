// Secrets sealed for the current user, as the Windows data protection API seals them there:
// AES-256-GCM under a random key made on first use in XDG_CONFIG_HOME/vantorque/seal.key
// (mode 0600, its folder 0700). A key that is a link, or that others may read or write, or
// a folder that is a link, is refused: a secret is then neither sealed nor unsealed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::platform {

// The key file of the current user (XDG_CONFIG_HOME, else HOME/.config).
std::filesystem::path seal_key_path();

// Nonce, sealed bytes and tag; `purpose` is bound in, so a blob made for one use does not
// open for another. Nothing when the key cannot be had.
std::optional<std::vector<uint8_t>> seal_secret(std::span<const uint8_t> plain, std::string_view purpose);
// The plain bytes, or nothing for another user's blob, a damaged one or a missing key.
std::optional<std::vector<uint8_t>> unseal_secret(std::span<const uint8_t> sealed, std::string_view purpose);

// Overwrites with zeros in a way the compiler keeps.
void wipe_secret(void* data, size_t size);
void wipe_secret(std::string& text);
void wipe_secret(std::vector<uint8_t>& bytes);

}  // namespace vantorque::platform
