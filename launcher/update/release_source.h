// Where our update framework finds its feed and packages: a folder, or an address read over
// HTTP (TLS, or plain on 127.0.0.1 for tests). Both hold the same files at the same paths:
// "releases.toml", "releases.toml.sig" and "<version>/<path>" for each file of a release.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorque::launcher {

class ReleaseSource {
public:
    virtual ~ReleaseSource() = default;
    // The bytes of a file; nothing when the source has no such file. Throws when the source
    // cannot be read.
    virtual std::optional<std::string> read(const std::string& relative) = 0;
    // The file copied to `target`; throws when it cannot be.
    virtual void copy_to(const std::string& relative, const std::filesystem::path& target) = 0;
    // Where a file lies, for messages.
    virtual std::string where(const std::string& relative) const = 0;
};

// The build's code-host prefix (VT_CODE_HOST_PREFIX, e.g. "https://host/"), empty unless set.
std::string_view built_in_code_host_prefix();
// A repository address on the code host, the prefix followed by "owner/name", stands for the
// "releases" folder of the repository's files as the host serves them raw ("<repository>/raw/
// HEAD/releases"); any other source stands for itself. An empty prefix names no host.
std::string release_source_address(const std::string& source, std::string_view code_host_prefix);

// An address starting "https://" or "http://127.0.0.1:" is read over HTTP, anything else is
// a folder; a repository address is mapped first. Throws for an address that cannot be a
// source.
std::unique_ptr<ReleaseSource> open_release_source(const std::string& source);

}  // namespace vantorque::launcher
