// The unlock sound's check, decoding and install: every limit at its edge, the chunk walk's
// skips and pads, each sample width, and a failed install leaving the earlier sound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "files.h"
#include "launcher/shared/achievements/unlock_sound.h"
#include "temp_dir.h"
#include "wav_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::achievements;
using vt_test::WavFormat;

namespace {

// Builds WAV files in memory and passes them to check_unlock_sound, which answers with either an
// error text or a Clip of 16-bit left and right samples. error_of and clip_of are the two ways to
// look at that answer: the first gives "" for a sound that passes, the second records a failure
// for one that does not. The later tests go through files instead, installing, replacing, removing
// and reading a sound in a temporary folder.
std::string error_of(const std::vector<uint8_t>& bytes) {
    auto result = check_unlock_sound(bytes);
    if (auto* text = std::get_if<std::string>(&result)) return *text;
    return "";
}

Clip clip_of(const std::vector<uint8_t>& bytes) {
    auto result = check_unlock_sound(bytes);
    if (auto* text = std::get_if<std::string>(&result)) {
        // Records the failure without ending the test, so the caller goes on with the empty Clip
        // returned below.
        ADD_FAILURE() << *text;
        return {};
    }
    return std::get<Clip>(result);
}

std::vector<uint8_t> float_bytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out;
    for (float value : values) {
        uint32_t bits;
        // Takes the float's bits as they are: 1.5f gives 0x3FC00000, where a cast would give 1.
        std::memcpy(&bits, &value, 4);
        vt_test::put32(out, bits);
    }
    return out;
}

const std::string kCompressed = "the WAV is compressed: only plain PCM or 32-bit float sound plays";
const std::string kRange = "the WAV's channels or rate are out of range";
const std::string kUnstored = "the WAV does not say how its sound is stored";

}  // namespace

TEST(UnlockSound, TenSecondsPassAndOneFrameMoreFails) {
    // The fields are the format tag, the channels, the frames per second and the bits per sample;
    // an extensible format adds the tag it wraps.
    const WavFormat mono{1, 1, 44100, 16};
    const auto ten = vt_test::make_wav(mono, std::vector<uint8_t>(441000 * 2, 0));
    // 44100 × 10 = 441000 frames. The single channel goes to both left and right, so there are
    // twice as many samples.
    EXPECT_EQ(clip_of(ten).samples.size(), 441000u * 2);
    EXPECT_EQ(error_of(vt_test::make_wav(mono, std::vector<uint8_t>(441001 * 2, 0))), "the sound is longer than 10 seconds");
}

TEST(UnlockSound, FormatsAndRangesGiveTheirTexts) {
    struct Case {
        const char* name;
        WavFormat format;
        std::string error;  // "" passes
    };
    // Tag 1 is PCM, 3 is float, and 0xFFFE is extensible, judged by its fifth field. A width that
    // is not played, such as 12-bit PCM or 64-bit float, gets the same text as real compression.
    // The rate is tried at and just beyond both ends, 8000 and 192000.
    const Case cases[] = {
        {"extensible PCM", {0xFFFE, 2, 44100, 16, 1}, ""},
        {"extensible float", {0xFFFE, 2, 48000, 32, 3}, ""},
        {"extensible ADPCM", {0xFFFE, 1, 44100, 16, 2}, kCompressed},
        {"ADPCM", {2, 1, 44100, 4}, kCompressed},
        {"A-law", {6, 1, 8000, 8}, kCompressed},
        {"64-bit float", {3, 1, 44100, 64}, kCompressed},
        {"12-bit PCM", {1, 1, 44100, 12}, kCompressed},
        {"9 channels", {1, 9, 44100, 16}, kRange},
        {"no channels", {1, 0, 44100, 16}, kRange},
        {"7999 per second", {1, 1, 7999, 16}, kRange},
        {"8000 per second", {1, 1, 8000, 16}, ""},
        {"192000 per second", {1, 8, 192000, 16}, ""},
        {"192001 per second", {1, 1, 192001, 16}, kRange},
    };
    for (const Case& c : cases) {
        // 64 bytes hold whole frames in each row that passes; the widest, 8 channels of 16 bits,
        // has 16 bytes a frame and so 4 frames.
        const auto wav = vt_test::make_wav(c.format, std::vector<uint8_t>(64, 0));
        EXPECT_EQ(error_of(wav), c.error) << c.name;
    }
}

TEST(UnlockSound, ChunkWalkSkipsPadsAndCuts) {
    const auto fmt = vt_test::format_payload({1, 1, 8000, 16});
    // The low byte comes first, so this is the sample 0x1234.
    const std::vector<uint8_t> one_frame = {0x34, 0x12};

    std::vector<uint8_t> list_first;  // an odd LIST chunk with its pad, then the format
    // Three bytes and a pad take up four after the 8-byte chunk head. A walk that forgot the pad
    // would look for "fmt " one byte too early.
    vt_test::put_chunk(list_first, "LIST", {1, 2, 3});
    vt_test::put_chunk(list_first, "fmt ", fmt);
    vt_test::put_chunk(list_first, "data", one_frame);
    EXPECT_EQ(clip_of(vt_test::riff(list_first)).samples, (std::vector<int16_t>{0x1234, 0x1234}));

    std::vector<uint8_t> data_first;  // a data chunk before the format is passed over
    // Taken as sound, these bytes would make the first sample 0x0909 instead of 0x1234.
    vt_test::put_chunk(data_first, "data", {9, 9});
    vt_test::put_chunk(data_first, "fmt ", fmt);
    vt_test::put_chunk(data_first, "data", one_frame);
    EXPECT_EQ(clip_of(vt_test::riff(data_first)).samples[0], 0x1234);

    std::vector<uint8_t> short_format;
    // The bits per sample are bytes 14 and 15 of the format, so 14 bytes end just before them.
    vt_test::put_chunk(short_format, "fmt ", std::vector<uint8_t>(fmt.begin(), fmt.begin() + 14));
    vt_test::put_chunk(short_format, "data", one_frame);
    EXPECT_EQ(error_of(vt_test::riff(short_format)), kUnstored);

    std::vector<uint8_t> long_data;  // declared beyond the file: the bytes that are there
    vt_test::put_chunk(long_data, "fmt ", fmt);
    // Declares 1000 bytes but holds 6: three mono frames, so six samples.
    vt_test::put_chunk(long_data, "data", {1, 0, 2, 0, 3, 0}, 1000);
    EXPECT_EQ(clip_of(vt_test::riff(long_data)).samples.size(), 6u);

    std::vector<uint8_t> no_data;
    vt_test::put_chunk(no_data, "fmt ", fmt);
    EXPECT_EQ(error_of(vt_test::riff(no_data)), "the WAV holds no sound");
    std::vector<uint8_t> half_frame;
    vt_test::put_chunk(half_frame, "fmt ", fmt);
    // One byte is less than a 2-byte frame, so there is no whole frame, and the text is the same
    // as for a missing data chunk.
    vt_test::put_chunk(half_frame, "data", {1});
    EXPECT_EQ(error_of(vt_test::riff(half_frame)), "the WAV holds no sound");
}

TEST(UnlockSound, HeadsAndSizes) {
    EXPECT_EQ(error_of({}), "the file is not a WAV sound");
    EXPECT_EQ(error_of({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'X'}), "the file is not a WAV sound");
    // A chunk name with no size after it is too short for a chunk head, so the walk ends without
    // having met a format.
    EXPECT_EQ(error_of(vt_test::riff({'f', 'm', 't', ' '})), kUnstored);
    // The 44 bytes are the RIFF head (12), the format chunk (8 + 16) and the data chunk's head
    // (8). At 192000 frames of 16 bytes a second, 8 MB last under three seconds, so the ten-second
    // limit does not come first.
    auto big = vt_test::make_wav({1, 8, 192000, 16}, std::vector<uint8_t>(kUnlockSoundMaxBytes - 44, 0));
    EXPECT_EQ(big.size(), kUnlockSoundMaxBytes);
    EXPECT_EQ(error_of(big), "");
    big.push_back(0);
    EXPECT_EQ(error_of(big), "the file is larger than 8 MB");
}

TEST(UnlockSound, SampleWidthsKeepTheirTop16Bits) {
    struct Case {
        const char* name;
        WavFormat format;
        std::vector<uint8_t> frame;
        int16_t left, right;
    };
    // 8-bit samples are unsigned around 128, so 255 gives (255 - 128) × 256 = 32512 and 0 gives
    // -32768. Wider ones lose their low bytes: ff 34 12 is 0x1234ff and becomes 0x1234. Floats are
    // clamped to -1 and 1, which give -32767 and 32767; 0.5 × 32767 = 16383.5 rounds away from
    // zero to 16384. Infinity is not clamped but becomes 0, like a value that is not a number.
    const Case cases[] = {
        {"8-bit", {1, 2, 8000, 8}, {128, 0}, 0, -32768},
        {"8-bit top", {1, 1, 8000, 8}, {255}, 32512, 32512},
        {"16-bit", {1, 2, 8000, 16}, {0x00, 0x80, 0xFF, 0x7F}, -32768, 32767},
        {"24-bit", {1, 2, 8000, 24}, {0xFF, 0x34, 0x12, 0x00, 0x00, 0x80}, 0x1234, -32768},
        {"32-bit", {1, 2, 8000, 32}, {0xFF, 0xFF, 0x34, 0x12, 0, 0, 0xFF, 0xFF}, 0x1234, -1},
        {"third channel dropped", {1, 3, 8000, 16}, {1, 0, 2, 0, 3, 0}, 1, 2},
        {"float clamps", {3, 2, 8000, 32}, float_bytes({1.5f, -1.5f}), 32767, -32767},
        {"float halves away", {3, 2, 8000, 32}, float_bytes({0.5f, -0.5f}), 16384, -16384},
        {"float not a number", {3, 2, 8000, 32},
         float_bytes({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}), 0, 0},
    };
    for (const Case& c : cases) {
        const Clip clip = clip_of(vt_test::make_wav(c.format, c.frame));
        // Ends the test on a wrong size, before the two samples are indexed.
        ASSERT_EQ(clip.samples.size(), 2u) << c.name;
        EXPECT_EQ(clip.samples[0], c.left) << c.name;
        EXPECT_EQ(clip.samples[1], c.right) << c.name;
        EXPECT_EQ(clip.frames_per_second, 8000u) << c.name;
    }
}

TEST(UnlockSound, InstallReplacesAndRemoveAnswersTrue) {
    vt_test::TempDir dir;
    // This folder does not exist yet: the first removal has to answer true without it, and the
    // first install has to create it.
    const fs::path data = fs::path(dir.path()) / "data";
    const std::vector<uint8_t> first = vt_test::make_wav({1, 1, 8000, 16}, {1, 0});
    // Two frames where the first sound has one, so the bytes tell which of them is installed.
    const std::vector<uint8_t> second = vt_test::make_wav({1, 1, 8000, 16}, {2, 0, 3, 0});
    const std::string first_path = dir.write("first.wav", std::string(first.begin(), first.end()));
    const std::string second_path = dir.write("second.wav", std::string(second.begin(), second.end()));
    const std::string sound = unlock_sound_path(data).string();

    EXPECT_TRUE(remove_unlock_sound(data));
    EXPECT_EQ(install_unlock_sound(first_path, data), "");
    EXPECT_EQ(install_unlock_sound(second_path, data), "");
    EXPECT_EQ(vt_test::read_file(sound), std::string(second.begin(), second.end()));
    // Neither install left a second file beside the sound.
    EXPECT_EQ(vt_test::names_in((data / "achievements").string()), std::set<std::string>{"unlock.wav"});

    // Both refusals come while a good sound is installed, which has to keep its bytes.
    EXPECT_EQ(install_unlock_sound(dir.write("bad.wav", "RIFF"), data), "the file is not a WAV sound");
    EXPECT_EQ(install_unlock_sound(dir.path() + "/missing.wav", data), "the file cannot be read");
    EXPECT_EQ(vt_test::read_file(sound), std::string(second.begin(), second.end()));

    EXPECT_TRUE(remove_unlock_sound(data));
    EXPECT_FALSE(fs::exists(sound));
    // Removing a sound that is already gone still answers true.
    EXPECT_TRUE(remove_unlock_sound(data));
}

TEST(UnlockSound, AFailedMoveKeepsTheOldSoundAndNoNewFile) {
    vt_test::TempDir dir;
    const fs::path data = fs::path(dir.path());
    const std::vector<uint8_t> wav = vt_test::make_wav({1, 1, 8000, 16}, {1, 0});
    const std::string chosen = dir.write("chosen.wav", std::string(wav.begin(), wav.end()));
    // A folder that is not empty at the sound's name: the move over it fails.
    fs::create_directories(unlock_sound_path(data) / "inside");
    EXPECT_EQ(install_unlock_sound(chosen, data), "the sound could not be kept with your files");
    EXPECT_TRUE(fs::is_directory(unlock_sound_path(data) / "inside"));
    // The new sound's own file is cleared away after the failed move, so only the folder that was
    // in its way is left.
    EXPECT_EQ(vt_test::names_in((data / "achievements").string()), std::set<std::string>{"unlock.wav"});
}

TEST(UnlockSound, ReadRefusesAFileAbove8MB) {
    vt_test::TempDir dir;
    const std::string path = dir.write("big.wav", "");
    // Lengthens the empty file to one byte over the limit without writing any content. The bytes
    // read as zeros and are no WAV, yet the answer is about the size, so that is checked first.
    ASSERT_EQ(truncate(path.c_str(), off_t(kUnlockSoundMaxBytes) + 1), 0);
    auto read = read_sound_file(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), "the file is larger than 8 MB");
}
