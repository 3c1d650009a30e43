/*
 * Finds the save states below a saves folder, tells which ones another build wrote, and rewrites
 * or preserves their bytes. A listing walks the folders and admits a file when its name parses and
 * its header checks out; the resulting StateFile carries the header words and the tag of its
 * folder. The identity functions compare and print those words, and restamp_state writes them back
 * at the same offsets, so reader and writer must change together. Nothing is remembered between
 * calls.
 */
#include "launcher/trial/state_files.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "game/state/identity_tags.h"
#include "platform/atomic_file.h"
#include "platform/file_publish.h"
#include "state/build_identity.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {
namespace {

constexpr uint32_t kStateMagic = 0x50535842u;
// The last word used starts at offset 32 and ends at byte 35, so anything shorter than 36 bytes
// cannot be a state.
constexpr size_t kHeaderBytes = 36;
// "state_" 6, the entry word 8, "_slot" 5, the slot 2 and ".pst" 4 make 25.
constexpr size_t kNameLength = 25;

template <typename... Values>
std::string formatted(const char* format, Values... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

uint32_t u32_at(const uint8_t* bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Reads the first 8 bytes without a length check; both callers make sure of 36 beforehand.
bool is_state_header(const uint8_t* bytes) {
    const uint32_t version = u32_at(bytes, 4);
    return u32_at(bytes, 0) == kStateMagic && version >= 7 && version <= 10;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Stepping through a listing fails as the file system reports it; opening a missing or
// unreadable folder gives no entries.
template <typename Each>
void walk_folder(const fs::path& folder, Each each) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // A failed step turns the iterator into the end iterator, so the loop can finish without
        // reaching this break. The error is therefore looked at again after the loop, or a listing
        // cut short would pass for a whole one.
        if (error) break;
        each(*it);
    }
    if (error) throw fs::filesystem_error("directory_iterator::operator++", folder, error);
}

bool is_folder(const fs::directory_entry& entry) {
    std::error_code ignored;
    return entry.is_directory(ignored);
}

bool same_contents(const fs::path& path, const std::vector<uint8_t>& contents) {
    const auto held = read_file_bytes(path);
    // A file that cannot be read counts as different, which sends keep_in_old_states to another
    // name instead of trusting the copy.
    return held && *held == contents;
}

// Anything at the path, a broken link included; a failed look counts as nothing.
bool something_at(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

// In state_8001ABCD_slot03.pst the hex digits stand at 6 to 13, "_slot" at 14 to 18, the slot at
// 19 and 20 and ".pst" from 21. The length is checked first, so the fixed positions below exist.
std::optional<uint32_t> parse_state_file_name(const std::string& name) {
    if (name.size() != kNameLength || !name.starts_with("state_") || name.compare(14, 5, "_slot") != 0 ||
        !name.ends_with(".pst"))
        return std::nullopt;
    for (size_t i = 6; i < 14; ++i)
        if (!is_hex_digit(name[i])) return std::nullopt;
    uint32_t entry = 0;
    std::from_chars(name.data() + 6, name.data() + 14, entry, 16);
    int slot = 0;
    const auto read = std::from_chars(name.data() + 19, name.data() + 21, slot);
    // The cast turns a negative slot such as "-1" into a huge number, so one comparison holds the
    // range to 0 to 11.
    if (read.ec != std::errc() || read.ptr != name.data() + 21 || uint32_t(slot) > 11) return std::nullopt;
    // Building the name again and comparing admits a single spelling per state: lower-case hex
    // digits and a slot of "-0" get this far and are refused here.
    if (state_slot_file_name(entry, uint32_t(slot)) != name) return std::nullopt;
    return uint32_t(slot);
}

std::string state_slot_file_name(uint32_t entry_word, uint32_t slot) {
    return formatted("state_%08" PRIX32 "_slot%02" PRIu32 ".pst", entry_word, slot);
}

// The name is judged before the file is opened, and it alone gives the slot; the other words come
// from the header. The tag stays empty for the caller to fill.
std::optional<StateFile> read_state_header(const fs::path& path) {
    const auto slot = parse_state_file_name(path.filename().string());
    if (!slot) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, kHeaderBytes> header{};
    if (!in || !in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    if (!is_state_header(header.data())) return std::nullopt;
    StateFile state;
    state.path = path;
    state.slot = *slot;
    state.entry_word = u32_at(header.data(), 12);
    state.codegen_hash = u32_at(header.data(), 16);
    state.abi_tag = u32_at(header.data(), 20);
    state.codegen_version = u32_at(header.data(), 24);
    state.fingerprint = u32_at(header.data(), 32);
    return state;
}

// Appends to the list, so one list can gather several folders. Files that are not states are
// passed over without an error.
void list_states_in_folder(const fs::path& folder, const std::string& tag, std::vector<StateFile>& list) {
    walk_folder(folder, [&](const fs::directory_entry& entry) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.path().extension() != ".pst") return;
        if (auto state = read_state_header(entry.path())) {
            state->tag = tag;
            list.push_back(std::move(*state));
        }
    });
}

// The tag comes from the place: saves/french/ and saves/openbios/french/ both give "french", while
// states directly in saves or in a BIOS folder get an empty one.
std::vector<StateFile> list_save_states(const fs::path& saves) {
    std::vector<StateFile> list;
    list_states_in_folder(saves, "", list);
    walk_folder(saves, [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        // The kept copies have valid names and headers too; without this test their folder would
        // be walked as if it were a language's.
        if (!is_folder(entry) || name == kOldStatesFolder) return;
        if (name != "openbios" && name != "scph1001") {
            list_states_in_folder(entry.path(), name, list);
            return;
        }
        // The BIOS folders hold a run's states, and a language disc's run the states
        // in a folder named after its language.
        list_states_in_folder(entry.path(), "", list);
        walk_folder(entry.path(), [&](const fs::directory_entry& inner) {
            if (is_folder(inner)) list_states_in_folder(inner.path(), inner.path().filename().string(), list);
        });
    });
    return list;
}

BuildIdentity current_build_identity() {
    return {vantorque_codegen_hash_alias(SAVESTATE_CODEGEN_HASH), SAVESTATE_ABI_TAG, SAVESTATE_CODEGEN_VERSION};
}

BuildIdentity identity_of(const StateFile& state) {
    return {state.codegen_hash, state.abi_tag, state.codegen_version};
}

// Hash 0xABCD, tag 3 and version 12 give "0000abcd-3-12". The text is part of a folder name under
// old-states, so another format would send the same state's copy to a new place.
std::string identity_text(const BuildIdentity& identity) {
    return formatted("%08" PRIx32 "-%" PRIu32 "-%" PRIu32, identity.codegen_hash, identity.abi_tag, identity.codegen_version);
}

std::vector<StateFile> states_from_earlier_version(const fs::path& saves,
                                                   const std::map<std::string, uint32_t>& learnt) {
    const BuildIdentity own = current_build_identity();
    std::vector<StateFile> earlier;
    for (auto& state : list_save_states(saves)) {
        const auto known = learnt.find(state.tag);
        // A tag with no learnt fingerprint is judged by the build identity alone. With one, a
        // state of this very build still counts as earlier when its fingerprint differs.
        const bool other_layout = known != learnt.end() && known->second != state.fingerprint;
        if (!(identity_of(state) == own) || other_layout) earlier.push_back(std::move(state));
    }
    return earlier;
}

// The bytes must already reach offset + 4, as nothing grows here. 0x12345678 is stored as 78 56 34
// 12, the order u32_at reads.
void put_u32_le(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

// Works on its own copy of the blob and hands that back. Without a fingerprint the word at offset
// 32 keeps its old value.
std::vector<uint8_t> restamp_state(std::vector<uint8_t> blob, const BuildIdentity& identity,
                                   std::optional<uint32_t> fingerprint) {
    if (blob.size() < kHeaderBytes || !is_state_header(blob.data())) return {};
    put_u32_le(blob, 16, identity.codegen_hash);
    put_u32_le(blob, 20, identity.abi_tag);
    put_u32_le(blob, 24, identity.codegen_version);
    if (fingerprint) put_u32_le(blob, 32, *fingerprint);
    return blob;
}

// FNV-1a: the byte goes in before the multiplication, which wraps at 64 bits by design. The result
// names copies in old-states, so a change here would lose track of those already kept.
std::string fnv1a64_hex(std::span<const uint8_t> bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return formatted("%016" PRIx64, hash);
}

// An empty file gives an empty vector, not nullopt. A file that shrank after its size was taken
// fails the read.
std::optional<std::vector<uint8_t>> read_file_bytes(const fs::path& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return std::nullopt;
    // A file that grew while it was read is not taken.
    if (in.peek() != std::ifstream::traits_type::eof()) return std::nullopt;
    return bytes;
}

bool write_file_bytes(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing first flushes the stream, so a write that fails only then is still seen in the
    // answer.
    out.close();
    return !out.fail();
}

bool keep_in_old_states(const fs::path& saves, const StateCandidate& candidate) {
    const StateFile& state = candidate.state;
    const std::string folder = identity_text(identity_of(state)) + formatted("-%08" PRIx32, state.fingerprint);
    // The path below saves is kept, so equal file names from two folders do not meet:
    // saves/openbios/X.pst goes to old-states/0000abcd-3-12-0000001f/openbios/X.pst.
    fs::path place = saves / kOldStatesFolder / folder / state.path.lexically_relative(saves);
    if (something_at(place)) {
        if (same_contents(place, candidate.contents)) return true;
        // Another state already holds the name, so this one adds its contents' hash. If that name
        // is taken as well, only equal bytes count as kept; an existing copy is not overwritten.
        place = place.parent_path() /
                (place.stem().string() + "-" + fnv1a64_hex(candidate.contents) + place.extension().string());
        if (something_at(place)) return same_contents(place, candidate.contents);
    }
    std::error_code error;
    fs::create_directories(place.parent_path(), error);
    if (error) return false;
    // The copy is on the disc, and its name in its folder, before the state may be
    // replaced: a crash afterwards must not lose both.
    const std::string partial = place.string() + ".partial";
    platform_atomic_file* file = platform_atomic_begin_named(place.c_str(), partial.c_str(), nullptr);
    if (!file) return false;
    if (platform_atomic_write(file, candidate.contents.data(), candidate.contents.size()) != 0) {
        platform_atomic_abandon(file);
        return false;
    }
    if (platform_atomic_commit(file) != 0) return false;
    return platform_sync_folder_of(place.parent_path().c_str()) == 0;
}

}  // namespace vantorque::launcher
