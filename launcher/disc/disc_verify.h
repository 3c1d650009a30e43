// Proof that a disc image is a supported revision: the SHA-256 of every raw sector, taken
// from the file or decoded from a CHD, and the two memo files beside the data file that
// let later checks skip the work ("<file>.verified" of a CHD import, "<file>.known").
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "game/language/disc/disc_image.h"
#include "launcher/disc/supported_discs.h"

namespace vantorque::launcher {

using CancelFlag = std::atomic<bool>;

// Bytes hashed from files and sectors decoded from images since the start, for tests.
struct HashCounters {
    std::atomic<uint64_t> bytes_hashed{0};
    std::atomic<uint64_t> sectors_decoded{0};
};
HashCounters& hash_counters();

// Opens a file for reading; throws the cannot-read message when it cannot be opened.
FileHandle open_image_handle(const std::filesystem::path& path);
int open_for_reading(const std::filesystem::path& path);
// The open file's size; throws the cannot-read-size message.
uint64_t open_file_size(int fd);
// The raw size of a usable CHD whose size a record has; throws the CHD's message or the
// unsupported-size message.
class ChdImage;
uint64_t supported_chd_bytes(const ChdImage& image, std::span<const SupportedDisc> table);

void throw_if_cancelled(const CancelFlag& cancel);
void report_progress(const ProgressFn& progress, const std::string& text, unsigned percent);

// The SHA-256 of the open file from its current position to its end in 1 MiB blocks, the
// same bytes written to `destination` when it is not -1.
std::string hash_file(int fd, int destination, const CancelFlag& cancel, const ProgressFn& progress,
                      const std::string& status);

// The SHA-256 of every sector of the image, in order.
std::string hash_disc_sectors(DiscImage& image, const CancelFlag& cancel, const ProgressFn& progress,
                              const std::string& status);

VerifiedDisc verify_full_disc(const std::filesystem::path& chd, const CancelFlag& cancel, const ProgressFn& progress,
                              std::span<const SupportedDisc> table);
VerifiedDisc verify_disc_image(const std::filesystem::path& path, const CancelFlag& cancel,
                               const ProgressFn& progress, std::span<const SupportedDisc> table);
// As verify_disc_image, but trusting a known memo that still fits the file; a full
// verification writes the memo.
VerifiedDisc check_disc_image(const std::filesystem::path& path, const CancelFlag& cancel,
                              const ProgressFn& progress, std::span<const SupportedDisc> table);

struct VerifiedMarker {
    bool present = false;
    std::string file_digest;
    std::string disc_digest;
};
std::filesystem::path verified_marker_path(const std::filesystem::path& data_file);
VerifiedMarker read_verified_marker(const std::filesystem::path& data_file);
// Throws the cannot-create message when the memo cannot be written.
void write_verified_marker(const std::filesystem::path& data_file, const std::string& file_digest,
                           const std::string& disc_digest);

// The SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(const std::string& bytes);

// The words of a memo's text split at white space, at most `most` of them.
std::vector<std::string> memo_words(const std::string& text, size_t most);

// "<size> <last write time>" of the file (links followed), the time in 100 ns units since
// 1601; empty when either cannot be read.
std::string file_identity(const std::filesystem::path& path);
std::filesystem::path known_marker_path(const std::filesystem::path& data_file);

}  // namespace vantorque::launcher
