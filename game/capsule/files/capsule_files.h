/* What a capsule folder holds, as bytes: the frame records of input.bin, the page hashes of
 * pages.bin, the presented-picture log and the marks, the lines of capsule.toml read back,
 * the guest-memory hashes, a save state's sections, and the pictures. Every reader refuses
 * a file as a whole and leaves its output empty. */
#ifndef VANTORQUE_GAME_CAPSULE_FILES_H
#define VANTORQUE_GAME_CAPSULE_FILES_H
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantorque::capsule {

inline constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;
inline constexpr size_t kHashedRam = 2097152, kPageSize = 4096, kPagesPerEntry = 512, kMaxPageEntries = 4;
// Start-up reads: a huge or crafted file is unreadable rather than read whole.
inline constexpr size_t kInputLimit = 64u << 20, kPagesLimit = 16 + kMaxPageEntries * kPagesPerEntry * 8,
                        kPresentedLimit = 64u << 20, kTomlLimit = 4096;

struct FrameRecord {
    uint16_t pad0 = 0xFFFF, pad1 = 0xFFFF;
    uint32_t write1_address = 0;
    uint8_t write1_value = 0;
    uint32_t write2_address = 0;
    uint8_t write2_value = 0;
    float first_pitch = 0, end_pitch = 0;
    uint8_t event = 0;
    uint64_t ram_hash = 0;
    float fine_yaw = 0;
    int32_t interpolated = 0;
    int16_t stick_low = 0, stick_high = 0;
    bool operator==(const FrameRecord&) const = default;
};

struct PresentedPicture {
    uint32_t sequence = 0, frame = 0;
    float alpha = 0;
    uint16_t width = 0, height = 0;
    uint8_t kind = 0;
    uint64_t micros = 0;
    bool operator==(const PresentedPicture&) const = default;
};

struct Mark {
    uint32_t frame = 0;
    int64_t picture = -1;
    uint32_t width = 0, height = 0;
};

using PageHashes = std::vector<uint64_t>;

std::vector<uint8_t> encode_input(const std::vector<FrameRecord>& frames, uint64_t start_cycle);
bool decode_input(std::span<const uint8_t> bytes, std::vector<FrameRecord>& records, uint64_t& start_cycle);

std::vector<uint8_t> encode_pages(const std::vector<PageHashes>& entries);
bool decode_pages(std::span<const uint8_t> bytes, size_t hashes_per_entry, std::vector<PageHashes>& entries);

std::string encode_presented(const std::vector<PresentedPicture>& pictures);
bool decode_presented(std::span<const uint8_t> bytes, std::vector<PresentedPicture>& pictures);
std::string encode_marks(const std::vector<Mark>& marks);

/* capsule.toml: what a finished recording says of itself. */
struct Description {
    size_t frames = 0;
    uint32_t codegen_hash = 0, entry_pc = 0;
    std::string ended;
    size_t presented = 0;
    uint32_t lost = 0;
    size_t marks = 0;
    bool from_boot = false;
    std::string language;
    uint32_t aspect_numerator = 0, aspect_denominator = 0;  // written when both are not 0
};
std::string compose_description(const Description& d);
uint32_t read_frames(std::string_view text);
bool read_aspect(std::string_view text, uint32_t& numerator, uint32_t& denominator);
std::optional<std::string> read_language(const std::string& text);

/* Hashes of guest RAM (the first 2 MiB as little-endian words) and of its 4 KiB pages. */
uint64_t ram_hash(const uint8_t* ram);
PageHashes page_hashes(const uint8_t* bytes, size_t length);
std::vector<size_t> differing_pages(const PageHashes& a, const PageHashes& b);

/* A save-state blob's sections, read without checking more than their frames. */
struct StateSection {
    uint32_t id = 0, flags = 0;
    std::span<const uint8_t> payload;
};
bool state_sections(std::span<const uint8_t> blob, std::vector<StateSection>& sections);
bool inflate_section(const StateSection& section, size_t limit, std::vector<uint8_t>& out);

/* Files read and written whole; a read gives empty unless a regular file of 1..limit bytes. */
std::vector<uint8_t> read_file(const std::filesystem::path& path, size_t limit);
/* At most the first `count` bytes of a regular file. */
std::vector<uint8_t> read_head(const std::filesystem::path& path, size_t count);
bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
bool write_text(const std::filesystem::path& path, const std::string& text);

/* Pictures: P6 PPM both ways and a 24-bit BMP, from RGB rows top first. */
std::vector<uint8_t> encode_ppm(const uint8_t* rgb, uint32_t width, uint32_t height);
bool decode_ppm(std::span<const uint8_t> bytes, uint32_t& width, uint32_t& height, std::span<const uint8_t>& pixels);
std::vector<uint8_t> encode_bmp(const uint8_t* rgb, uint32_t width, uint32_t height);

/* Capsule folder names: the start second, then "-2" to "-99" for a second already taken. */
bool parse_folder_name(std::string_view name, int64_t& seconds);
std::string file_url(const std::string& path);
std::string preview_name(uint32_t index);
uint32_t frames_to_seconds(uint32_t frames);

}  // namespace vantorque::capsule

#endif
