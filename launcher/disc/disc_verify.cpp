#include "launcher/disc/disc_verify.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/hash/checksum.h"
#include "launcher/disc/disc_images.h"
#include "launcher/disc/disc_messages.h"
#include "platform/atomic_file.h"
#include "platform/stream_file.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr size_t kBlockBytes = 1u << 20;
constexpr uint32_t kSectorsPerLook = 1024;
constexpr size_t kLargestMemo = 65536;
const std::string kVerifying = "Verifying the complete disc image...";

std::string hex_digest(sha256_context& ctx) {
    uint8_t out[32];
    sha256_final(&ctx, out);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t b : out) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string read_memo(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(kLargestMemo, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Replaces the memo whole, so that a crash never leaves half of one.
bool replace_memo(const fs::path& path, const std::string& text) {
    const platform_bytes piece{text.data(), text.size()};
    return platform_atomic_replace(path.c_str(), &piece, 1) == 0;
}

fs::path with_suffix(const fs::path& file, const char* suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

void require_supported_size(uint64_t size, std::span<const SupportedDisc> table) {
    if (!size_is_supported(size, table)) throw std::runtime_error(kUnsupportedSize);
}

}  // namespace

std::string sha256_hex(const std::string& bytes) {
    sha256_context ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.data(), bytes.size());
    return hex_digest(ctx);
}

HashCounters& hash_counters() {
    static HashCounters counters;
    return counters;
}

int open_for_reading(const fs::path& path) {
    const int fd = platform_stream_open_read(path.c_str(), nullptr);
    if (fd < 0) throw std::runtime_error(kCannotReadImage);
    return fd;
}

FileHandle open_image_handle(const fs::path& path) { return std::make_shared<OpenFiles>(open_for_reading(path)); }

uint64_t open_file_size(int fd) {
    int64_t size = 0;
    if (platform_stream_size(fd, &size) != 0 || size < 0) throw std::runtime_error(kCannotReadSize);
    return static_cast<uint64_t>(size);
}

uint64_t supported_chd_bytes(const ChdImage& image, std::span<const SupportedDisc> table) {
    require_usable(image);
    const uint64_t size = uint64_t{image.sector_count()} * kRawSectorBytes;
    require_supported_size(size, table);
    return size;
}

void throw_if_cancelled(const CancelFlag& cancel) {
    if (cancel.load()) throw std::runtime_error(kCancelled);
}

void report_progress(const ProgressFn& progress, const std::string& text, unsigned percent) {
    if (progress) progress(text, percent);
}

std::string hash_file(int fd, int destination, const CancelFlag& cancel, const ProgressFn& progress,
                      const std::string& status) {
    sha256_context ctx;
    sha256_init(&ctx);
    std::vector<uint8_t> block(kBlockBytes);
    const uint64_t size = open_file_size(fd);
    uint64_t total = 0;
    for (;;) {
        throw_if_cancelled(cancel);
        const long got = platform_stream_read(fd, block.data(), block.size());
        if (got < 0) throw std::runtime_error("Cannot read the complete image\nCheck your drive and try again");
        if (got == 0) {
            if (total != size) throw std::runtime_error("The image is incomplete");
            if (destination >= 0 && platform_stream_flush(destination) != 0)
                throw std::runtime_error("Could not finish writing game data\nCheck your drive and free space");
            return hex_digest(ctx);
        }
        const size_t count = static_cast<size_t>(got);
        // A file that keeps growing is never hashed to its end: past the size it is wrong.
        if (total + count > size) throw std::runtime_error("The image is incomplete");
        sha256_update(&ctx, block.data(), count);
        hash_counters().bytes_hashed += count;
        if (destination >= 0 && platform_stream_write(destination, block.data(), count) != count)
            throw std::runtime_error("Cannot copy the image\nCheck free space and folder permissions");
        total += count;
        const uint64_t percent = size ? std::min<uint64_t>(total * 100 / size, 100) : 0;
        report_progress(progress, status, static_cast<unsigned>(percent));
    }
}

std::string hash_disc_sectors(DiscImage& image, const CancelFlag& cancel, const ProgressFn& progress,
                              const std::string& status) {
    sha256_context ctx;
    sha256_init(&ctx);
    uint8_t sector[kRawSectorBytes];
    const uint32_t count = image.sector_count();
    for (uint32_t i = 0; i < count; ++i) {
        if (i % kSectorsPerLook == 0) {
            report_progress(progress, status, static_cast<unsigned>(uint64_t{i} * 100 / count));
            throw_if_cancelled(cancel);
        }
        if (!image.read(i, sector)) throw std::runtime_error("Cannot read the complete image\nThe CHD may be damaged");
        sha256_update(&ctx, sector, sizeof sector);
        ++hash_counters().sectors_decoded;
    }
    report_progress(progress, status, 100);
    return hex_digest(ctx);
}

VerifiedDisc verify_full_disc(const fs::path& chd, const CancelFlag& cancel, const ProgressFn& progress,
                              std::span<const SupportedDisc> table) {
    FileHandle handle = open_image_handle(chd);
    ChdImage image(chd);
    const uint64_t size = supported_chd_bytes(image, table);
    std::string disc_digest;
    const VerifiedMarker marker = read_verified_marker(chd);
    if (marker.present && hash_file(handle->fd(), -1, cancel, progress, kVerifying) == marker.file_digest)
        disc_digest = marker.disc_digest;
    if (disc_digest.empty()) disc_digest = hash_disc_sectors(image, cancel, progress, kVerifying);
    const SupportedDisc& disc = find_supported_disc(size, disc_digest, table);
    return {&disc, chd, chd, std::make_shared<const HeldFiles>(HeldFiles{handle, nullptr})};
}

VerifiedDisc verify_disc_image(const fs::path& path, const CancelFlag& cancel, const ProgressFn& progress,
                               std::span<const SupportedDisc> table) {
    throw_if_cancelled(cancel);
    if (is_chd_path(path)) return verify_full_disc(path, cancel, progress, table);
    const bool cue = upper_extension(path) == ".CUE";
    FileHandle cue_handle = cue ? open_image_handle(path) : nullptr;
    const fs::path data = open_disc_candidate(path);
    FileHandle handle = open_image_handle(data);
    const uint64_t size = open_file_size(handle->fd());
    require_supported_size(size, table);
    const std::string digest = hash_file(handle->fd(), -1, cancel, progress, kVerifying);
    const SupportedDisc& disc = find_supported_disc(size, digest, table);
    return {&disc, data, cue ? path : fs::path(), std::make_shared<const HeldFiles>(HeldFiles{handle, cue_handle})};
}

VerifiedDisc check_disc_image(const fs::path& path, const CancelFlag& cancel, const ProgressFn& progress,
                              std::span<const SupportedDisc> table) {
    throw_if_cancelled(cancel);
    const bool chd = is_chd_path(path);
    const bool cue = !chd && upper_extension(path) == ".CUE";
    {
        FileHandle cue_handle = cue ? open_image_handle(path) : nullptr;
        const fs::path data = chd ? path : open_disc_candidate(path);
        FileHandle handle = open_image_handle(data);
        const std::string identity = file_identity(data);
        if (!identity.empty()) {
            const std::vector<std::string> words = memo_words(read_memo(known_marker_path(data)), 4);
            if (words.size() == 4 && words[0] + " " + words[1] == identity) {
                for (const SupportedDisc& disc : table)
                    if (disc.serial == words[2] && disc.sha256 == words[3])
                        return {&disc, data, chd || cue ? path : fs::path(),
                                std::make_shared<const HeldFiles>(HeldFiles{handle, cue_handle})};
            }
        }
    }
    VerifiedDisc result = verify_disc_image(path, cancel, progress, table);
    const std::string identity = file_identity(result.image);
    if (!identity.empty())
        (void)replace_memo(known_marker_path(result.image),
                           identity + " " + result.disc->serial + " " + result.disc->sha256 + "\n");
    return result;
}

fs::path verified_marker_path(const fs::path& data_file) { return with_suffix(data_file, ".verified"); }
fs::path known_marker_path(const fs::path& data_file) { return with_suffix(data_file, ".known"); }

std::vector<std::string> memo_words(const std::string& text, size_t most) {
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < most) {
        at = text.find_first_not_of(" \t\n\v\f\r", at);
        if (at == std::string::npos) break;
        const size_t end = std::min(text.find_first_of(" \t\n\v\f\r", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

VerifiedMarker read_verified_marker(const fs::path& data_file) {
    const std::vector<std::string> words = memo_words(read_memo(verified_marker_path(data_file)), 2);
    if (words.size() != 2 || words[0].size() != 64 || words[1].size() != 64) return {};
    return {true, words[0], words[1]};
}

void write_verified_marker(const fs::path& data_file, const std::string& file_digest,
                           const std::string& disc_digest) {
    if (!replace_memo(verified_marker_path(data_file), file_digest + "\n" + disc_digest + "\n"))
        throw std::runtime_error(kCannotCreateData);
}

std::string file_identity(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return {};
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec) return {};
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    // 100 ns intervals between 1601-01-01 and 1970-01-01.
    constexpr int64_t kUnixFrom1601 = 116444736000000000;
    const int64_t ticks =
        std::chrono::floor<Ticks>(std::chrono::file_clock::to_sys(written)).time_since_epoch().count() +
        kUnixFrom1601;
    return std::to_string(size) + " " + std::to_string(ticks);
}

}  // namespace vantorque::launcher
