/* Capsules: a stretch of play recorded from a save state (or from power-on) with its pad
 * input, the host's guest writes and game-layer values of every frame and a hash of guest
 * RAM, replayed frame by frame with a report of whether the game stayed in step. Everything
 * runs on the main thread. */
#ifndef VANTORQUE_GAME_CAPSULE_H
#define VANTORQUE_GAME_CAPSULE_H
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/capsule/files/capsule_files.h"

namespace vantorque::capsule {

/* Reads the environment's switches and prepares a replay; may end the program (status 2). */
void configure();
/* The game layer's per-frame entry (replay) and per-vblank entry (recording). */
void frame();
void vblank();
void toggle_recording();
/* After any save state or rewind snapshot was loaded. */
void state_loaded();
/* An orderly end of the program: a running recording is written, the slots given back. */
void program_ending();

int busy();
bool state_load_pending();
/* The status line while it shows, else null. */
const char* status_text();

/* The game layer's notes of the running frame, and the replayed values read back. */
uint32_t note_guest_write(uint32_t address, uint8_t value);
void note_look_pitch(double pitch);
void note_frame_event(uint8_t event);
void note_fine_yaw(double yaw);
int replayed_look_pitch(double* out);
int replayed_fine_yaw(double* out);

/* The capsules folder: "capsules" beside the settings.toml in use, made absolute. */
std::filesystem::path folder();

struct Entry {
    std::string name;
    int64_t seconds = 0;
    uint32_t frames = 0;
    uint32_t previews = 0;
    int64_t newest_preview_time = 0;
};
std::vector<Entry> list(const std::filesystem::path& capsules);
int load_for_viewing(const std::string& name);
bool check_complete(const std::filesystem::path& capsule, float& first_pitch);
bool language_compatible(const std::filesystem::path& capsule);
bool language_matches(const std::filesystem::path& capsule);
bool remove(const std::filesystem::path& capsules, const std::string& name);
std::string recording_name();
std::vector<uint8_t> read_picture_file(const std::filesystem::path& path);

/* F12 (with Ctrl: record) and Ctrl+F11 (a mark while recording; 1 when the key was used). */
void capsule_key(bool repeat, bool ctrl, bool shift);
int mark_key(bool repeat);

/* The end report's comparison of the recorded hashes with the replayed ones. */
struct Comparison {
    size_t matched = 0, hashed = 0, last_match = 0, last_hashed = 0, longest_run = 0, script_frames = 0;
    bool in_step() const { return matched > 0 && last_hashed < last_match + 60; }
};
Comparison compare_hashes(const std::vector<FrameRecord>& records, const std::vector<uint64_t>& hashes);

}  // namespace vantorque::capsule

#endif
