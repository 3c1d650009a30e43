/*
 * Reads release files from a folder or over HTTP behind one interface. The given source is first
 * mapped, if it names a repository on the built-in code host, and then opened as a web address or
 * a folder. The web variant sends both its in-memory reads and its file downloads through one
 * request routine, which sorts out failures and leaves just the 404 to its callers. Relative paths
 * use "/" and are joined to the base on each call.
 */
#include "launcher/update/release_source.h"

#include <fstream>
#include <stdexcept>

#include "launcher/migration/earlier_copy.h"
#include "launcher/shared/data_folder.h"
#include "platform/http/http_address.h"
#include "platform/http/http_transfer.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {
namespace {

// A feed or signature held in memory is never larger than this.
constexpr size_t kMaxReadBytes = 16u << 20;
// Per file: a stalled connection ends after libcurl's low-speed limit well before this.
constexpr auto kFileBudget = std::chrono::minutes(30);

class FolderSource : public ReleaseSource {
public:
    explicit FolderSource(fs::path folder) : folder_(std::move(folder)) {}
    std::optional<std::string> read(const std::string& relative) override { return read_whole_file(folder_ / relative); }
    void copy_to(const std::string& relative, const fs::path& target) override {
        // Without copy options, copy_file throws when the target already exists, so the target
        // must be a new file in an existing folder.
        fs::copy_file(folder_ / relative, target);
    }
    std::string where(const std::string& relative) const override { return path_utf8(folder_ / relative); }

private:
    fs::path folder_;
};

// A path of the feed as it goes into an address: bytes other than unreserved ones and "/"
// percent-encoded.
std::string address_path(const std::string& relative) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned so that c >> 4 stays within 0 to 15 for non-ASCII text too. A
    // space (0x20) becomes "%20" and the UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : relative) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

class WebSource : public ReleaseSource {
public:
    // Trailing slashes go because where() puts its own "/" between base and path.
    explicit WebSource(std::string base) : base_(std::move(base)) {
        while (base_.ends_with('/')) base_.pop_back();
    }
    std::optional<std::string> read(const std::string& relative) override {
        std::string bytes;
        const int32_t status = get(relative, [&](std::span<const uint8_t> piece) {
            // The size is tested before the append, so the buffer never grows past 16 << 20 =
            // 16,777,216 bytes; a false return refuses the piece.
            if (bytes.size() + piece.size() > kMaxReadBytes) return false;
            bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return true;
        });
        // A missing file is an ordinary answer here, whereas copy_to treats the same 404 as an
        // error.
        if (status == 404) return std::nullopt;
        return bytes;
    }
    void copy_to(const std::string& relative, const fs::path& target) override {
        // The target is created before the request goes out, so a throw further down can leave an
        // empty or partial file behind.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Cannot write " + path_utf8(target));
        const int32_t status = get(relative, [&](std::span<const uint8_t> piece) {
            out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
            return static_cast<bool>(out);
        });
        if (status == 404) throw std::runtime_error("Cannot download " + where(relative) + ": HTTP 404");
        // Closing flushes what the stream still buffers, so a full disk may show up only now;
        // hence the second test of the stream.
        out.close();
        if (!out) throw std::runtime_error("Cannot write " + path_utf8(target));
    }
    std::string where(const std::string& relative) const override { return base_ + "/" + address_path(relative); }

private:
    // The whole body of a 200 answer to `on_body`; a 404 comes back for the caller to judge,
    // anything else throws.
    int32_t get(const std::string& relative, const std::function<bool(std::span<const uint8_t>)>& on_body) {
        http::TransferRequest request;
        request.address = where(relative);
        request.user_agent = "VantorquePort updater";
        // The budget starts anew with each request, so it limits a single file and not a whole
        // release.
        request.deadline = std::chrono::steady_clock::now() + kFileBudget;
        request.on_headers = [](int32_t status, const std::vector<std::string>&) { return status == 200; };
        request.on_body = on_body;
        const http::TransferResult r = http::http_transfer(request);
        const std::string what = "Cannot download " + request.address;
        // The order picks the most telling message: a timeout first, then a transport failure with
        // its curl code, then the HTTP status, and last a 200 whose body did not come in full.
        // Callers therefore see only 200 or 404.
        if (r.timed_out) throw std::runtime_error(what + ": timed out");
        if (r.failed != http::TransferStage::none)
            throw std::runtime_error(what + " (curl " + std::to_string(r.code) + ")");
        if (r.status == 404) return r.status;
        if (r.status != 200) throw std::runtime_error(what + ": HTTP " + std::to_string(r.status));
        if (!r.complete) throw std::runtime_error(what + ": the download stopped");
        return r.status;
    }

    std::string base_;
};

bool web_address(const std::string& source) {
    return source.starts_with("https://") || source.starts_with("http://");
}

}  // namespace

std::string_view built_in_code_host_prefix() { return VT_CODE_HOST_PREFIX; }

std::string release_source_address(const std::string& source, std::string_view code_host_prefix) {
    if (code_host_prefix.empty() || !code_host_prefix.starts_with("https://") || !code_host_prefix.ends_with('/') ||
        !source.starts_with(code_host_prefix))
        return source;
    // A view into source, which outlives it; the return below builds a new string.
    std::string_view repository = std::string_view(source).substr(code_host_prefix.size());
    if (repository.ends_with('/')) repository.remove_suffix(1);
    const size_t slash = repository.find('/');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == repository.size() ||
        repository.find('/', slash + 1) != std::string_view::npos)
        return source;
    return std::string(code_host_prefix) + std::string(repository) + "/raw/HEAD/releases";
}

std::unique_ptr<ReleaseSource> open_release_source(const std::string& given) {
    // Mapping comes first, so the checks below judge the address that will really be requested.
    const std::string source = release_source_address(given, built_in_code_host_prefix());
    if (!web_address(source)) return std::make_unique<FolderSource>(source);
    // The files' paths are added to the address, so it carries no query, fragment or
    // credentials; plain HTTP only to this machine.
    bool plain = true;
    // The range '!' to '~' leaves out spaces, control characters and all non-ASCII bytes.
    for (char c : source) plain = plain && c >= '!' && c <= '~' && c != '?' && c != '#' && c != '@' && c != '\\';
    if (!plain || (!source.starts_with("https://") && !http::is_loopback_address(source)))
        throw std::runtime_error("Not a release source address: " + source);
    return std::make_unique<WebSource>(source);
}

}  // namespace vantorque::launcher
