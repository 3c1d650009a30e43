// The disc revisions the game runs from and the records a verification gives.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vantorque::launcher {

struct SupportedDisc {
    std::string serial;  // also the revision's folder under input/discs
    std::string title;
    uint64_t image_bytes = 0;
    std::string sha256;  // of the whole raw image, 64 lower-case hex digits
    std::string game_file;
};

// Open read descriptors of verified files; closed when the last owner lets go.
class OpenFiles {
public:
    OpenFiles() = default;
    explicit OpenFiles(int fd) : fd_(fd) {}
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;
    ~OpenFiles();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};
using FileHandle = std::shared_ptr<OpenFiles>;

// What a verification keeps open: the data file and, when one was named, the CUE sheet.
struct HeldFiles {
    FileHandle data;
    FileHandle cue;
};

struct VerifiedDisc {
    const SupportedDisc* disc = nullptr;
    std::filesystem::path image;   // the file that holds the sectors
    std::filesystem::path source;  // the CUE or CHD named; empty for a bare raw file
    std::shared_ptr<const HeldFiles> open_files;
};

// A recognised or checked language disc.
struct RegionDisc {
    std::string language;  // "French", "German" or "Japanese"
    bool menus = false;
    std::filesystem::path image;
};

using ProgressFn = std::function<void(const std::string& status, unsigned percent)>;

// The one supported revision, with the digest this build was configured with.
std::span<const SupportedDisc> supported_discs();

// The first record of that size and digest; throws the digest message when there is none.
const SupportedDisc& find_supported_disc(uint64_t size, const std::string& digest, std::span<const SupportedDisc> table);

// Whether any record has that image size.
bool size_is_supported(uint64_t size, std::span<const SupportedDisc> table);

}  // namespace vantorque::launcher
