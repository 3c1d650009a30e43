// The HD pack store's file safety: every file the store reads, writes, locks or deletes
// goes through these, which refuse links, hard-linked files and descriptors that do not
// lead where the path says, replace small files atomically and hash files with SHA-256.
// Failures are exceptions whose text is the player's message.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/shared/hd_asset.h"

namespace vantorque::movies {

// A folder, looked at without following links. Any error counts as false.
bool is_plain_folder(const std::filesystem::path& path);
// A regular file with exactly one link, looked at without following links.
bool is_plain_file(const std::filesystem::path& path);
// The size of a plain file; 0 for anything else.
uint64_t plain_file_size(const std::filesystem::path& path);
// Makes sure a plain folder is there (one level).
void make_hd_folder(const std::filesystem::path& path);

// The absolute, lexically normal path a descriptor of the path should name.
std::filesystem::path expected_final_path(const std::filesystem::path& path);
// The descriptor's own path is exactly the expected one, and that name (not followed)
// is the descriptor's file.
bool handle_path_matches(int handle, const std::filesystem::path& expected);

// An open descriptor, closed when destroyed.
class HdHandle {
public:
    HdHandle() = default;
    explicit HdHandle(int handle) : handle_(handle) {}
    HdHandle(HdHandle&& other) noexcept;
    HdHandle& operator=(HdHandle&& other) noexcept;
    HdHandle(const HdHandle&) = delete;
    HdHandle& operator=(const HdHandle&) = delete;
    ~HdHandle();
    int get() const { return handle_; }
    // Gives up the descriptor without closing it.
    int release();

private:
    int handle_ = -1;
};

// An open lock file and whether its lock (byte 0) was taken; closing releases it.
struct HdFileLock {
    HdHandle handle;
    bool locked = false;
};

enum class HdLockMode { shared, exclusive };

// Never waits: the lock is not taken while another holder is in the way.
HdFileLock lock_hd_file(const std::filesystem::path& path, HdLockMode mode);

// A file open for writing; closed when destroyed.
struct HdDownloadFile {
    HdHandle handle;
};

// A new file (never one that is there) or, resuming, the file as it is; positioned at
// the offset, which must be its size.
HdDownloadFile open_hd_download_file(const std::filesystem::path& path, uint64_t offset, bool resume);
void write_hd_bytes(int handle, const void* data, size_t size);
// Flushes the file to the disk and closes it.
void close_hd_download_file(HdDownloadFile& file);

// The whole of a plain file of 1 to limit bytes.
std::string read_hd_metadata_file(const std::filesystem::path& path, uint64_t limit);
// Replaces the file with exactly these bytes, through "<path>.<ns>.tmp".
void write_hd_metadata(const std::filesystem::path& path, std::string_view bytes);

using Sha256Digest = std::array<uint8_t, 32>;

enum HdHashCode { hd_hash_done = 0, hd_hash_cannot_open = 1, hd_hash_cannot_read = 2 };

struct HdFileHash {
    int code = hd_hash_cannot_open;
    Sha256Digest digest{};  // when code is hd_hash_done
};

HdFileHash sha256_of_file(const std::filesystem::path& path);
Sha256Digest sha256_of_buffer(const void* data, size_t size);
// 64 lower-case hex digits, high nibble first.
std::string sha256_hex(const Sha256Digest& digest);
// A plain file of exactly asset.bytes bytes and, when full, of the digest asset.sha256.
bool verify_hd_file(const std::filesystem::path& path, const Asset& asset, bool full);

}  // namespace vantorque::movies
