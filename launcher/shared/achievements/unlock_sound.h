// The player's own unlock sound: "achievements/unlock.wav" in the data folder. The launcher
// checks and copies the chosen WAV; the game reads it with the same check, so whatever the
// launcher accepts plays. Error texts start small and have no full stop: the launcher's
// page puts its own sentence around them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace vantorque::achievements {

inline constexpr size_t kUnlockSoundMaxBytes = 8388608;

// A decoded sound: interleaved stereo 16-bit pairs, one per frame.
struct Clip {
    uint32_t frames_per_second = 0;
    std::vector<int16_t> samples;
};

// The sound file's path in a data folder.
std::filesystem::path unlock_sound_path(const std::filesystem::path& data_folder);

// One sample of the sound data at `offset` as signed 16-bit (format 1 integer, 3 float).
int16_t wav_sample(const uint8_t* data, size_t offset, uint16_t format, uint16_t bits);

// The decoded sound, or the reason the bytes cannot play.
std::variant<Clip, std::string> check_unlock_sound(const std::vector<uint8_t>& bytes);

// The file's bytes, or why they cannot be had.
std::variant<std::vector<uint8_t>, std::string> read_sound_file(const std::filesystem::path& path);

// Checks the chosen file and copies it unchanged over the sound file: "" or the error text.
std::string install_unlock_sound(const std::filesystem::path& chosen, const std::filesystem::path& data_folder);

// True when no sound file is left (also when there was none).
bool remove_unlock_sound(const std::filesystem::path& data_folder);

}  // namespace vantorque::achievements
