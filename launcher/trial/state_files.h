// The launcher's reading of the game's save-state files: where they lie, which were written
// by another build, the header words that make a state this build's, and the copy of a
// state's bytes kept under old-states before it is tried.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantorque::launcher {

struct StateFile {
    std::filesystem::path path;
    std::string tag;  // the language folder the state lies in; empty for none
    uint32_t slot = 0;
    uint32_t entry_word = 0;
    uint32_t codegen_hash = 0;
    uint32_t abi_tag = 0;
    uint32_t codegen_version = 0;
    uint32_t fingerprint = 0;
};

struct StateCandidate {
    StateFile state;
    std::vector<uint8_t> contents;
};

struct BuildIdentity {
    uint32_t codegen_hash = 0;
    uint32_t abi_tag = 0;
    uint32_t codegen_version = 0;
    bool operator==(const BuildIdentity&) const = default;
};

inline constexpr const char* kOldStatesFolder = "old-states";

// Raises std::filesystem::filesystem_error when a listing fails part-way.
std::vector<StateFile> list_save_states(const std::filesystem::path& saves);
void list_states_in_folder(const std::filesystem::path& folder, const std::string& tag, std::vector<StateFile>& list);
std::optional<StateFile> read_state_header(const std::filesystem::path& path);
std::optional<uint32_t> parse_state_file_name(const std::string& name);
// learnt: the fingerprint this build gives the states of a language tag.
std::vector<StateFile> states_from_earlier_version(const std::filesystem::path& saves,
                                                   const std::map<std::string, uint32_t>& learnt);

BuildIdentity current_build_identity();
BuildIdentity identity_of(const StateFile& state);
std::string identity_text(const BuildIdentity& identity);
std::string state_slot_file_name(uint32_t entry_word, uint32_t slot);

// Empty when the blob is not a state's.
std::vector<uint8_t> restamp_state(std::vector<uint8_t> blob, const BuildIdentity& identity,
                                   std::optional<uint32_t> fingerprint);
void put_u32_le(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
std::string fnv1a64_hex(std::span<const uint8_t> bytes);

std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path);
bool write_file_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// True when a copy of the candidate's contents is under old-states after the call.
bool keep_in_old_states(const std::filesystem::path& saves, const StateCandidate& candidate);

}  // namespace vantorque::launcher
