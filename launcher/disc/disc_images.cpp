/*
 * Leads from a path the player chose to a reader that fetches raw sectors by number. The extension
 * decides the way: a CUE is read whole, checked line by line and replaced by the file it names,
 * while the other accepted kinds pass through unopened. Both readers report an unusable image as a
 * sector count of 0 instead of throwing, and open_installed_image turns that into an exception
 * with a message for the player.
 */
#include "launcher/disc/disc_images.h"

#include <regex>
#include <stdexcept>
#include <system_error>

#include "devices/disc/cd_image.h"
#include "launcher/disc/disc_messages.h"
#include "platform/stream_file.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr int64_t kLargestCue = 65536;
// Longer than any sheet's FILE line; the regex engine needs some 300 bytes of stack a
// character, and a longer line is refused before it is matched.
constexpr size_t kLongestLine = 2048;

std::string read_cue_file(const fs::path& path) {
    int error = 0;
    const int fd = platform_stream_open_read(path.c_str(), &error);
    if (fd < 0) throw std::runtime_error(kCannotReadImage);
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { platform_stream_close(fd); }
    } closer{fd};
    int64_t size = 0;
    if (platform_stream_size(fd, &size) != 0 || size < 0) throw std::runtime_error(kCannotReadSize);
    // Checked before the text is allocated, so picking some huge file by mistake does not pull it
    // into memory.
    if (size > kLargestCue) throw std::runtime_error("The CUE is too large or invalid");
    if (platform_stream_size(fd, &size) != 0 || size < 0) throw std::runtime_error(kCannotReadSize);
    std::string text(static_cast<size_t>(size), '\0');
    // One read of the whole size, as the sheet is small: a short answer means it changed.
    const long got = size ? platform_stream_read(fd, text.data(), text.size()) : 0;
    if (got < 0 || got != size) throw std::runtime_error("Cannot read the CUE file");
    return text;
}

const char* const kUnsupportedCue =
    "Unsupported CUE layout\nThe supported USA dump has one BINARY file, one MODE2/2352 track, and INDEX 01 at "
    "00:00:00\nMulti-track or offset images cannot be imported by this build";

const char* const kUnsupportedChd =
    "Unsupported CHD layout\nThe supported USA dump has one MODE2/2352 track with no pregap\nMulti-track or offset "
    "images cannot be imported by this build";

}  // namespace

// "Game.v2.bin" gives ".BIN". The letters are changed by hand, so the locale plays no part.
std::string upper_extension(const fs::path& path) {
    // From the last dot of the name: ".bin" alone is a BIN as well.
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

bool is_chd_path(const fs::path& path) { return upper_extension(path) == ".CHD"; }

// Three flags make this a strict sequence: FILE, then TRACK, then INDEX, each accepted once and
// only after the one before. Blank and comment lines may stand anywhere. Everything else throws,
// so a second FILE line or a TRACK 02 is refused simply because no branch takes it.
std::string validate_cue_text(std::string_view text) {
    // A UTF-8 byte order mark is dropped, or the first line would match no rule.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    static const auto flags = std::regex::ECMAScript | std::regex::icase;
    // The comment rule is ^\s*(?:REM|...)\b.*$: its keyword is matched here and its ".*"
    // below, as the regex engine recurses once per character and a long line would
    // overflow the stack.
    static const std::regex comment(R"re(^(?:REM|TITLE|PERFORMER|SONGWRITER|CATALOG|ISRC|CDTEXTFILE)\b)re", flags);
    // Group 1 is a quoted name, which may hold spaces; group 2 is a bare one, which may not.
    static const std::regex file(R"re(^\s*FILE\s+(?:"([^"]+)"|(\S+))\s+BINARY\s*$)re", flags);
    static const std::regex track(R"re(^\s*TRACK\s+01\s+MODE2/2352\s*$)re", flags);
    static const std::regex index(R"re(^\s*INDEX\s+01\s+00:00:00\s*$)re", flags);
    const char* const blanks = " \t\n\v\f\r";  // what \s takes
    bool file_seen = false, track_seen = false, index_seen = false;
    std::string name;
    size_t start = 0;
    // The "<=" lets a text that ends in a line break give one last empty line, which is skipped.
    // For "A\n", size 2, start goes 0, 2, 3 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \r\t") == std::string_view::npos) continue;
        // A line of only vertical tabs or form feeds passes the blank test above, and the search
        // then finds nothing; the minimum turns that into removing the whole line.
        line.remove_prefix(std::min(line.find_first_not_of(blanks), line.size()));
        // The longest keywords have 10 letters and \b looks at one character more, so 16 are
        // enough to decide.
        const std::string head(line.substr(0, 16));
        // ECMAScript's "." takes anything but a line break.
        if (std::regex_search(head, comment) && line.find('\r') == std::string_view::npos) continue;
        // When nothing but blanks is left the search gives npos, and adding 1 wraps to 0, which
        // removes what there is.
        line.remove_suffix(line.size() - (line.find_last_not_of(blanks) + 1));
        // No line of the layout is that long; such a line is outside it.
        const std::string body(line.substr(0, std::min(line.size(), kLongestLine + 1)));
        std::smatch match;
        if (body.size() > kLongestLine) {
            throw std::runtime_error(kUnsupportedCue);
        } else if (!file_seen && !track_seen && std::regex_match(body, match, file)) {
            name = match[1].matched ? match[1].str() : match[2].str();
            file_seen = true;
        } else if (file_seen && !track_seen && std::regex_match(body, track)) {
            track_seen = true;
        } else if (track_seen && !index_seen && std::regex_match(body, index)) {
            index_seen = true;
        } else {
            throw std::runtime_error(kUnsupportedCue);
        }
    }
    // Reached when the text ends early, as an empty sheet or one of comments alone does.
    if (!file_seen || !track_seen || !index_seen)
        throw std::runtime_error("The CUE is incomplete\nIt needs FILE, TRACK 01 MODE2/2352, and INDEX 01 00:00:00");
    return name;
}

fs::path open_disc_candidate(const fs::path& path) {
    const std::string ext = upper_extension(path);
    if (ext == ".BIN" || ext == ".ISO" || ext == ".IMG" || ext == ".CHD") return path;
    if (ext != ".CUE") throw std::runtime_error("Select a CUE, BIN, CHD, IMG, or raw ISO disc image");
    // File names are bytes here: the sheet's name is joined as it is written.
    const fs::path data = path.parent_path() / fs::path(validate_cue_text(read_cue_file(path)));
    std::error_code ec;
    const fs::file_status status = fs::status(data, ec);
    // A missing file goes on to the friendlier message below. Other failures, such as a refused
    // permission, keep the system's reason; filesystem_error is a runtime_error too, so callers
    // need one handler.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw fs::filesystem_error("status", data, ec);
    if (!fs::is_regular_file(status))
        throw std::runtime_error("The image named by the CUE is missing\nKeep the CUE and its referenced BIN together");
    return data;
}

// The count stays 0 when the file cannot be opened or measured, is not a whole number of sectors,
// or has more than 32 bits can count. With 2352-byte sectors, 4704 bytes give 2 sectors and 4705
// give 0.
RawImage::RawImage(const fs::path& path) : stream_(path, std::ios::binary) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (stream_.is_open() && !ec && size % kRawSectorBytes == 0 && size / kRawSectorBytes <= UINT32_MAX)
        count_ = static_cast<uint32_t>(size / kRawSectorBytes);
}

bool RawImage::read(uint32_t sector, uint8_t* buffer) {
    if (sector >= count_) return false;
    // A failed read leaves its error flags set, and without this every later seek and read would
    // fail as well.
    stream_.clear();
    // Multiplied in 64 bits: sector 2,000,000 starts at byte 4,704,000,000, beyond what 32 bits
    // hold.
    stream_.seekg(static_cast<std::streamoff>(uint64_t{sector} * kRawSectorBytes));
    stream_.read(reinterpret_cast<char*>(buffer), kRawSectorBytes);
    return !stream_.fail() && !stream_.bad();
}

// Two steps, as the first releases what the image holds and the second the struct that the
// constructor made with new.
void ChdImage::Release::operator()(cd_image* image) const {
    cd_image_destroy(image);
    delete image;
}

ChdImage::ChdImage(const fs::path& path) : image_(new cd_image) {
    // Must come before the early returns, because Release destroys the image even when it never
    // opened.
    cd_image_init(image_.get());
    const std::string narrow = path.string();
    if (narrow.empty() || narrow.size() > static_cast<size_t>(INT32_MAX) ||
        !cd_image_open(image_.get(), narrow.c_str())) {
        error_ = "Cannot read the CHD\nIt may be damaged, or need the parent CHD it was made against";
        return;
    }
    cd_image* image = image_.get();
    // Tracks are numbered from 1. With both positions at 0 nothing lies before the track, so read
    // can pass its sector number on without an offset.
    if (cd_image_track_count(image) != 1 || cd_image_track_is_audio(image, 1) ||
        cd_image_track_first_lba(image, 1) != 0 || cd_image_track_start(image, 1) != 0) {
        error_ = kUnsupportedChd;
        return;
    }
    // Set last, so each failure above leaves the count at 0, which is what require_usable tests
    // and what makes read refuse every sector.
    count_ = cd_image_sector_count(image);
}

ChdImage::~ChdImage() = default;

bool ChdImage::read(uint32_t sector, uint8_t* buffer) {
    if (sector >= count_) return false;
    return cd_image_read_raw(image_.get(), sector, buffer);
}

void require_usable(const ChdImage& image) {
    if (image.sector_count() == 0) throw std::runtime_error(image.error());
}

std::unique_ptr<DiscImage> open_installed_image(const fs::path& path) {
    // The name alone picks the reader; the contents are not examined to tell the kinds apart.
    if (is_chd_path(path)) {
        auto chd = std::make_unique<ChdImage>(path);
        require_usable(*chd);
        return chd;
    }
    auto raw = std::make_unique<RawImage>(path);
    if (raw->sector_count() == 0)
        throw std::runtime_error("The image is not a raw disc image of 2352-byte sectors");
    return raw;
}

}  // namespace vantorque::launcher
