/*
 * Brings one asset from its address to its target name, continuing a saved part where it can. Each
 * pass of the fetch loop measures the part, asks the server for the rest and gives two callbacks
 * one shared record: the first judges the headers and opens the part, the second appends the body.
 * The loop then reads that record to finish, drop the part or try again. Only a verified file
 * takes the target name, and a transfer cancelled midway keeps its part for the next run. The free
 * functions build asset addresses and refuse paths that hold anything but a plain file.
 */
#include "launcher/hd/hd_asset_fetch.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "launcher/hd/hd_catalog.h"
#include "launcher/hd/hd_seams.h"
#include "launcher/shared/hd_files.h"
#include "platform/http/hd_fetch.h"

namespace fs = std::filesystem;

namespace vantorque::movies {
namespace {

constexpr const char* kBadLocation = "Invalid HD pack file location";
constexpr int kAttempts = 5;

// A null flag means the fetch cannot be cancelled.
bool cancelled(HdCancelFlag cancel) { return cancel && cancel->load(); }

// One or more digits filling the text, fitting in 64 bits.
std::optional<uint64_t> whole_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying, since unsigned overflow wraps silently: after
        // 1844674407370955161 a digit 5 still fits, a digit 6 does not.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// "bytes <first>-<last>/<complete>" naming exactly the bytes from the offset to the end of
// the asset; the range's length, or nothing.
std::optional<uint64_t> resumed_range(const http::HttpHeaders& headers, uint64_t offset, uint64_t size) {
    std::string_view text = headers.content_range;
    if (text.substr(0, 6) != "bytes ") return std::nullopt;
    text.remove_prefix(6);
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    // A slash before the dash would make the length of the middle number wrap below zero.
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
    const auto first = whole_number(text.substr(0, dash));
    const auto last = whole_number(text.substr(dash + 1, slash - dash - 1));
    const auto complete = whole_number(text.substr(slash + 1));
    // The three numbers are tested for presence before they are read. With offset 400 and size
    // 1000, "bytes 400-999/1000" gives 600, while a first byte of 300 or a total of 1200 gives
    // nothing.
    if (!first || !last || !complete || *first != offset || *complete != size || *first > *last || *last >= *complete)
        return std::nullopt;
    const uint64_t length = *last - *first + 1;
    if (headers.content_length && *headers.content_length != length) return std::nullopt;
    return length;
}

// One request's bookkeeping, shared by its two callbacks.
struct Attempt {
    // The offset stays as asked. Once the headers are accepted, in_file grows by what owed loses,
    // so their sum stays the length this response should bring the part to.
    uint64_t offset = 0;
    uint64_t in_file = 0;
    uint64_t owed = 0;
    // Set while the headers are judged, acted on only after the request is back and the part is
    // closed.
    bool discard = false;
    std::string saved_tag;
    std::optional<HdDownloadFile> part;
    std::exception_ptr failure;  // thrown in a callback; raised once the fetch is back
};

class AssetFetch {
public:
    AssetFetch(std::string_view address, const fs::path& target, const Asset& asset, HdCancelFlag cancel,
               const AssetProgress& progress)
        : address_(address), target_(target), part_(with_suffix(target, ".part")), etag_(with_suffix(target, ".etag")),
          asset_(asset), cancel_(cancel), progress_(progress) {}

    void run() {
        require_absent_or_plain(target_);
        require_absent_or_plain(part_);
        require_absent_or_plain(etag_);
        std::string last_error = "Download interrupted";
        for (int attempts = 0; !cancelled(cancel_);) {
            // For an asset of 1000 bytes, a part of 400 resumes at 400, a part of 1000 is verified
            // and finished without a request, and one of 1200 is dropped and begun again at 0.
            uint64_t offset = plain_file_size(part_);
            if (offset == asset_.bytes && verify_hd_file(part_, asset_, true)) return finish();
            if (offset >= asset_.bytes) {
                bad_checksum();
                offset = 0;
            }
            Attempt a;
            a.offset = a.in_file = offset;
            a.saved_tag = read_etag_file(etag_);
            const http::FetchResult result = http::fetch_url(
                address_, offset, a.saved_tag, cancel_, [&](const http::HttpHeaders& h) { return guarded(a, [&] { return accept(a, h); }); },
                [&](std::span<const uint8_t> bytes) { return guarded(a, [&] { return take(a, bytes); }); },
                http::kHdFetchBudgetMs);
            // The part is closed before it is verified, renamed or removed by path, and before a
            // kept exception leaves this function.
            if (a.part) close_hd_download_file(*a.part);
            if (a.failure) std::rethrow_exception(a.failure);
            // A cancelled transfer also comes back incomplete, so this test must precede those
            // that would count it as a failed attempt.
            if (cancelled(cancel_)) return;
            if (a.discard) {
                drop_part();
            } else if (result.complete && a.owed == 0 && a.in_file == asset_.bytes) {
                if (verify_hd_file(part_, asset_, true)) return finish();
                bad_checksum();
            } else if (!result.error.empty()) {
                last_error = result.error;
            } else if (result.headers.status >= 400) {
                last_error = "Server returned HTTP " + std::to_string(result.headers.status);
            } else if (result.complete && a.owed > 0) {
                last_error = "Server ended the file early";
            }
            // These two answers end the fetch at once; other failures are tried again after waits
            // of 0.2 s, 0.4 s, 0.6 s and so on.
            if (result.headers.status == 403 || result.headers.status == 404) break;
            hd_wait_ns(int64_t(attempts + 1) * 200000000, cancel_);
            if (++attempts >= kAttempts) break;
        }
        if (!cancelled(cancel_)) throw std::runtime_error(last_error);
    }

private:
    // An exception must not cross the HTTP library: it is kept and the transfer stopped.
    template <typename F>
    static bool guarded(Attempt& a, F&& step) {
        try {
            return step();
        } catch (...) {
            a.failure = std::current_exception();
            return false;
        }
    }

    bool accept(Attempt& a, const http::HttpHeaders& h) {
        // The server has no bytes at the offset asked for, so a part that long cannot be
        // continued.
        if (h.status == 416) {
            a.discard = a.offset > 0;
            return false;
        }
        if (h.status == 206) {
            const auto length = resumed_range(h, a.offset, asset_.bytes);
            // A range is of use only if one was asked for, its tag equals the saved one where
            // there is one, and its numbers fit. Otherwise the part goes and the next attempt
            // starts from 0.
            if (h.foreign_encoding || a.offset == 0 || (!a.saved_tag.empty() && a.saved_tag != h.etag) || !length) {
                a.discard = true;
                return false;
            }
            a.owed = *length;
        } else if (h.status == 200) {
            if (h.foreign_encoding) {
                a.discard = a.offset > 0;
                return false;
            }
            if (h.content_length && *h.content_length != asset_.bytes) return false;
            // A 200 carries the whole file even when a resume was asked for, so counting and
            // writing start over at 0.
            a.in_file = 0;
            a.owed = asset_.bytes;
        } else {
            return false;
        }
        // The old bytes go before the new tag is saved, so that a break in between cannot leave
        // them paired with a tag of another file.
        if (a.in_file == 0) remove_hd_plain_file(part_);
        a.part = open_hd_download_file(part_, a.in_file, a.in_file != 0);
        if (http::http_if_range_tag(h.etag)) {
            write_hd_metadata(etag_, h.etag);
        } else {
            // Without a usable new tag the old one must go too, or the next resume would name it
            // for bytes it does not describe.
            remove_hd_plain_file(etag_);
        }
        // Zero written bytes set the position without counting as transfer; it falls back to 0
        // when a resume was answered with the whole file.
        progress_(a.in_file, 0);
        return true;
    }

    bool take(Attempt& a, std::span<const uint8_t> bytes) {
        // A chunk larger than what is owed is refused whole, before any of it is written.
        if (cancelled(cancel_) || bytes.size() > a.owed) return false;
        write_hd_bytes(a.part->handle.get(), bytes.data(), bytes.size());
        a.in_file += bytes.size();
        a.owed -= bytes.size();
        progress_(a.in_file, bytes.size());
        return true;
    }

    void drop_part() {
        remove_hd_plain_file(part_);
        remove_hd_plain_file(etag_);
        progress_(0, 0);
    }

    // A second wrong or over-long file in one fetch ends it.
    void bad_checksum() {
        // The part is dropped before the throw, so a later run does not resume from bytes already
        // found wrong.
        drop_part();
        if (++bad_checksums_ >= 2) throw std::runtime_error("HD file checksum did not match");
    }

    void finish() {
        // If the run ends between this removal and the rename, the whole file is still in the
        // part, and the next fetch verifies it and finishes without a request.
        remove_hd_plain_file(target_);
        fs::rename(part_, target_);
        remove_hd_plain_file(etag_);
        progress_(asset_.bytes, 0);
    }

    // The address, target, asset and progress are views or references to the caller's objects,
    // which must outlive run(); fetch_asset ensures this by using the object within one call.
    std::string_view address_;
    const fs::path& target_;
    fs::path part_, etag_;
    const Asset& asset_;
    HdCancelFlag cancel_;
    const AssetProgress& progress_;
    int bad_checksums_ = 0;
};

}  // namespace

HdAddresses built_in_hd_addresses() { return {http::built_in_addresses(), VT_HD_RELEASE_PREFIX}; }

std::string asset_url(std::string_view catalog, const Manifest& manifest, std::string_view file_name) {
    return asset_url(catalog, manifest, file_name, built_in_hd_addresses());
}

std::string asset_url(std::string_view catalog, const Manifest& manifest, std::string_view file_name,
                      const HdAddresses& settings) {
    if (!is_trusted_catalog_address(catalog, settings.trusted))
        throw std::runtime_error("Invalid HD pack catalog address");
    const std::string name(file_name);
    // The manifest's name after the last slash is replaced: ".../x/manifest.toml" and "a.bin" give
    // ".../x/a.bin".
    if (is_loopback_catalog_address(catalog)) return std::string(catalog.substr(0, catalog.rfind('/') + 1)) + name;
    if (!settings.trusted.catalog.empty() && catalog == settings.trusted.catalog)
        return std::string(settings.release_prefix) + manifest.version + "/" + name;
    // The search cannot fail here: the two other kinds of trusted address have returned above, and
    // the remaining kind must contain "/releases/". Its 10 characters are kept, so version "2"
    // gives "/releases/download/hd-movies-v2/" and the name.
    const size_t releases = catalog.find("/releases/");
    return std::string(catalog.substr(0, releases + 10)) + "download/hd-movies-v" + manifest.version + "/" + name;
}

std::string read_etag_file(const fs::path& path) {
    try {
        // A missing, unreadable or unusable tag counts as no tag, so it never fails the fetch by
        // itself.
        std::string tag = read_hd_metadata_file(path, 256);
        return http::http_if_range_tag(tag) ? tag : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void fetch_asset(std::string_view address, const fs::path& target, const Asset& asset, HdCancelFlag cancel,
                 const AssetProgress& progress) {
    AssetFetch(address, target, asset, cancel, progress).run();
}

fs::path with_suffix(const fs::path& path, const char* suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

void require_absent_or_plain(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // Absence is tested before the error code, which may also be set for a missing path. The
    // status is that of the path itself, so a link is not judged by what it points to.
    if (status.type() == fs::file_type::not_found) return;
    if (ec || !is_plain_file(path)) throw std::runtime_error(kBadLocation);
}

void remove_hd_plain_file(const fs::path& path) {
    require_absent_or_plain(path);
    if (is_plain_file(path)) fs::remove(path);
}

}  // namespace vantorque::movies
