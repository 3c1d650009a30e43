/*
 * Decodes a WAV into a stereo 16-bit clip and keeps the player's chosen file in the data folder.
 * check_unlock_sound walks the file's chunks to find the format and the sound data, then turns
 * each frame into a pair through wav_sample. install_unlock_sound reads the file, runs that check
 * only for its verdict, and writes the original bytes beside the target before renaming them over
 * it.
 */
#include "launcher/shared/achievements/unlock_sound.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vantorque::achievements {

namespace {

uint16_t u16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
// Each byte is widened before its shift: as a plain int, a top byte of 128 or more shifted by 24
// would overflow.
uint32_t u32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
};

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

// The caller guarantees 16 bytes. An extensible format holds its real tag at bytes 24 and 25,
// hence the test for 26; a shorter one keeps the extensible tag, which plays() refuses.
Format read_format(const uint8_t* payload, uint32_t size) {
    Format format{u16(payload), u16(payload + 2), u32(payload + 4), u16(payload + 14)};
    if (format.tag == kExtensible && size >= 26) format.tag = u16(payload + 24);
    return format;
}

bool plays(const Format& format) {
    if (format.tag == kPcm) return format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
    return format.tag == kFloat && format.bits == 32;
}

}  // namespace

fs::path unlock_sound_path(const fs::path& data_folder) { return data_folder / "achievements" / "unlock.wav"; }

// Nothing is bounds-checked here: the caller keeps the whole sample within the data.
int16_t wav_sample(const uint8_t* data, size_t offset, uint16_t format, uint16_t bits) {
    const uint8_t* at = data + offset;
    if (format == kFloat) {
        float value;
        std::memcpy(&value, at, sizeof value);  // little-endian hosts only, as the game is
        // Without this a NaN would pass through fmin as 1.0 and come out as a full-scale peak.
        if (!std::isfinite(value)) return 0;
        // 0.5 becomes 16383.5 and rounds to 16384; -1.0 becomes -32767, so -32768 never comes from
        // a float.
        return int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, value)) * 32767.0));
    }
    switch (bits) {
    // 8-bit WAV samples are unsigned with silence at 128: 128 gives 0, 0 gives -32768 and 255
    // gives 32512.
    case 8: return int16_t(int(at[0]) * 256 - 32768);
    case 16: return int16_t(u16(at));
    // Wider integers keep their top two bytes: the 24-bit 0x123456, stored as 56 34 12, gives
    // 0x1234.
    case 24: return int16_t(u16(at + 1));
    default: return int16_t(u16(at + 2));
    }
}

std::variant<Clip, std::string> check_unlock_sound(const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    if (size > kUnlockSoundMaxBytes) return std::string("the file is larger than 8 MB");
    const uint8_t* file = bytes.data();
    if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
        return std::string("the file is not a WAV sound");
    const std::string unstored = "the WAV does not say how its sound is stored";
    if (size < 20) return unstored;

    bool have_format = false;
    Format format;
    const uint8_t* sound = nullptr;
    size_t sound_size = 0;
    for (size_t at = 12; size - at >= 8;) {
        const uint8_t* id = file + at;
        const uint32_t declared = u32(file + at + 4);
        const size_t available = size - at - 8;
        const uint8_t* payload = file + at + 8;
        // A format chunk must be whole, while a data chunk that comes before any format is skipped
        // like an unknown one.
        if (std::memcmp(id, "fmt ", 4) == 0 && declared >= 16 && declared <= available) {
            format = read_format(payload, declared);
            have_format = true;
        } else if (std::memcmp(id, "data", 4) == 0 && have_format) {
            sound = payload;
            // A data chunk that declares more than the file holds still plays, up to the end of
            // the file.
            sound_size = declared < available ? declared : available;
            break;
        } else if (declared > available) {
            break;
        }
        // Both stay within the file: declared <= available here.
        at += 8 + size_t(declared) + (declared & 1);
        // Chunks are padded to an even length. If the last one is odd and its pad byte is missing,
        // `at` is one past the size, and size - at would wrap round.
        if (at > size) break;
    }
    if (!have_format) return unstored;
    if (!plays(format)) return std::string("the WAV is compressed: only plain PCM or 32-bit float sound plays");
    if (format.channels < 1 || format.channels > 8 || format.rate < 8000 || format.rate > 192000)
        return std::string("the WAV's channels or rate are out of range");
    const size_t sample_size = format.bits / 8;
    const size_t frame_size = format.channels * sample_size;
    // plays() and the channel test have ruled out a zero divisor. A partial last frame is dropped:
    // 10 bytes of 16-bit stereo make 2 frames.
    const size_t frames = sound_size / frame_size;
    if (frames == 0) return std::string("the WAV holds no sound");
    if (frames > size_t(format.rate) * 10) return std::string("the sound is longer than 10 seconds");

    Clip clip;
    clip.frames_per_second = format.rate;
    clip.samples.reserve(frames * 2);
    // Mono is read twice, once for each side; beyond two channels only the first two are heard.
    const size_t right = format.channels >= 2 ? sample_size : 0;
    for (size_t frame = 0; frame < frames; ++frame) {
        const size_t offset = frame * frame_size;
        clip.samples.push_back(wav_sample(sound, offset, format.tag, format.bits));
        clip.samples.push_back(wav_sample(sound, offset + right, format.tag, format.bits));
    }
    return clip;
}

std::variant<std::vector<uint8_t>, std::string> read_sound_file(const fs::path& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (!error && size > kUnlockSoundMaxBytes) return std::string("the file is larger than 8 MB");
    std::ifstream in(path, std::ios::binary);
    // This must come before the buffer is made, because a failed file_size returns the largest
    // uintmax_t.
    if (error || !in) return std::string("the file cannot be read");
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    // A file that shrank while read keeps what was there.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

std::string install_unlock_sound(const fs::path& chosen, const fs::path& data_folder) {
    auto read = read_sound_file(chosen);
    if (auto* text = std::get_if<std::string>(&read)) return *text;
    const auto& bytes = std::get<std::vector<uint8_t>>(read);
    auto checked = check_unlock_sound(bytes);
    if (auto* text = std::get_if<std::string>(&checked)) return *text;

    const fs::path target = unlock_sound_path(data_folder);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);  // a failure shows in the write
    fs::path temp = target;
    // The new file is complete before it takes the target's name, so a failed write leaves the
    // earlier sound in place.
    temp += ".new";
    bool kept;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Pushes out the buffered bytes so that a write error shows in the stream's state before
        // `kept` is read.
        out.flush();
        kept = bool(out);
    }
    if (kept) {
        fs::rename(temp, target, error);
        kept = !error;
    }
    if (kept) return "";
    fs::remove(temp, error);
    return "the sound could not be kept with your files";
}

bool remove_unlock_sound(const fs::path& data_folder) {
    std::error_code error;
    // The returned bool is also false for a missing file, so only the error code tells a failure.
    fs::remove(unlock_sound_path(data_folder), error);
    return !error;
}

}  // namespace vantorque::achievements
