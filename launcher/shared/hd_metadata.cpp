// The store's small files, read whole and replaced atomically, and SHA-256 of its files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/hash/checksum.h"
#include "launcher/shared/hd_files.h"
#include "launcher/shared/hd_files_internal.h"
#include "platform/clock.h"
#include "platform/file_publish.h"

namespace fs = std::filesystem;

namespace vantorque::movies {

// write_hd_metadata publishes through this pointer, so a replacement must keep rename's contract:
// 0 on success, and an existing target replaced in one step.
HdMoveFunction hd_move_file = ::rename;

namespace {

constexpr size_t kHashChunk = 1048576;

// Counts what sha256_of_file has read in this process, including the chunks of a file whose later
// read failed. Atomic, so hashing on several threads loses no count. sha256_of_buffer does not add
// to it.
std::atomic<uint64_t> bytes_hashed{0};

// Reads up to size bytes; how many came, or -1 on an error.
ssize_t read_full(int fd, char* at, size_t size) {
    // One read may bring less than was asked, so the loop goes on until the buffer is full or the
    // file ends. A result below size therefore means end of file, which both callers rely on.
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, at + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

int open_for_reading(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }

}  // namespace

uint64_t hd_bytes_hashed() { return bytes_hashed.load(); }

std::string read_hd_metadata_file(const fs::path& path, uint64_t limit) {
    const uint64_t size = plain_file_size(path);
    if (size == 0 || size > limit) throw std::runtime_error("Cannot read HD pack metadata");
    std::string bytes(size_t(size), '\0');
    // O_NOFOLLOW makes the open fail if the last part of the path has become a link since its size
    // was taken. O_NONBLOCK keeps the open from waiting on a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const ssize_t got = fd < 0 ? -1 : read_full(fd, bytes.data(), bytes.size());
    if (fd >= 0) ::close(fd);
    // Covers a failed open, a failed read and a file that became shorter. size is at least 1 here,
    // so -1 can never match it.
    if (got != ssize_t(size)) throw std::runtime_error("Cannot read HD pack metadata");
    return bytes;
}

void write_hd_metadata(const fs::path& path, std::string_view bytes) {
    struct stat st {};
    const bool there = ::lstat(path.c_str(), &st) == 0;
    // ENOENT is the one lstat failure that means the name is free. errno is still lstat's own,
    // because is_plain_file is not called when nothing is there.
    if ((there && !is_plain_file(path)) || (!there && errno != ENOENT))
        throw std::runtime_error("Unsafe HD pack metadata location");
    // The temporary name lies beside the target because rename cannot cross file systems.
    const fs::path temp = path.native() + "." + std::to_string(platform_monotonic_ns()) + ".tmp";
    HdDownloadFile file = open_hd_download_file(temp, 0, false);
    try {
        write_hd_bytes(file.handle.get(), bytes.data(), bytes.size());
        // Written and closed before the move, so an exception from either step leaves the old file
        // under its name. The handler below also removes the temporary file when the move fails.
        close_hd_download_file(file);
        if (hd_move_file(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("Cannot save HD pack metadata");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // The new name must survive a crash as the new bytes do.
    if (platform_sync_folder_of(path.c_str()) != 0) throw std::runtime_error("Cannot save HD pack metadata");
}

HdFileHash sha256_of_file(const fs::path& path) {
    HdFileHash result;
    const int fd = open_for_reading(path);
    // An open that fails returns the result with the code it was constructed with, while a failed
    // read sets its own. The digest means something only with hd_hash_done.
    if (fd < 0) return result;
    sha256_context ctx;
    sha256_init(&ctx);
    std::vector<char> chunk(kHashChunk);
    for (;;) {
        const ssize_t n = read_full(fd, chunk.data(), chunk.size());
        if (n < 0) {
            ::close(fd);
            result.code = hd_hash_cannot_read;
            return result;
        }
        if (n == 0) break;
        bytes_hashed += uint64_t(n);
        sha256_update(&ctx, chunk.data(), size_t(n));
        // A short chunk is the last one: 2,500,000 bytes come as 1,048,576, 1,048,576 and 402,848.
        // A file of exactly one chunk goes round once more and ends at n == 0.
        if (size_t(n) < chunk.size()) break;
    }
    ::close(fd);
    sha256_final(&ctx, result.digest.data());
    result.code = hd_hash_done;
    return result;
}

Sha256Digest sha256_of_buffer(const void* data, size_t size) {
    Sha256Digest digest{};
    sha256(data, size, digest.data());
    return digest;
}

std::string sha256_hex(const Sha256Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (uint8_t b : digest) {
        // High half first, so the byte 0xA7 becomes "a7".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool verify_hd_file(const fs::path& path, const Asset& asset, bool full) {
    // The cheap checks come first, and a wrong size is refused without reading the contents. With
    // full false, a match in size is enough.
    if (!is_plain_file(path) || plain_file_size(path) != asset.bytes) return false;
    if (!full) return true;
    const HdFileHash hash = sha256_of_file(path);
    // The comparison is by exact text, so asset.sha256 has to be in lower case.
    return hash.code == hd_hash_done && sha256_hex(hash.digest) == asset.sha256;
}

}  // namespace vantorque::movies
