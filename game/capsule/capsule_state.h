// The recorder's and replayer's one state object and what its files share: the game
// layer's values it reads and sets (a table tests fill), the status line and the log.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/capsule/capsule.h"
#include "renderer_gl/diag/gl_diag.h"

namespace vantorque::capsule {

enum class Rec : uint32_t { idle = 0, waiting = 1, recording = 2 };
enum class Replay : uint32_t { none = 0, waiting = 1, loading = 2, replaying = 3 };

inline constexpr uint64_t kCyclesPerVblank = 564480;
inline constexpr uint32_t kWeaponByte = 0x80077627u;
inline constexpr size_t kPreviewBytes = 240 * 240 * 3, kMarkBytes = 3840 * 2160 * 3;

// The game layer's values and the process end; the program's come from game/controls,
// game/screens and game/language, tests put in their own.
struct GameLinks {
    double (*look_pitch)();
    void (*set_look_pitch)(double pitch);
    uint32_t (*mouse_stick)();
    void (*set_mouse_stick)(uint32_t word);
    bool (*weapon_hold_active)();
    void (*weapon_written)(uint8_t value);
    void (*weapon_change_requested)();
    void (*power_change_requested)();
    void (*reset_change_requests)();
    int (*retail_option)(int index);
    std::string (*current_language)();
    bool (*state_ram_matches)(const uint8_t* ram, size_t length);
    // Flushes every stream and ends the process at once.
    void (*end_process)(int status);
};
const GameLinks& program_links();
void set_links(const GameLinks& links);
const GameLinks& links();

struct CapsuleState {
    Rec recording = Rec::idle;
    Replay replay = Replay::none;
    std::filesystem::path recording_folder, replay_folder, dump_folder;

    std::string saved_slot_dir;
    uint32_t saved_bios = 0, saved_entry = 0;
    bool redirected = false;

    std::vector<FrameRecord> frames, replay_records;
    std::vector<uint64_t> replay_hashes;
    std::vector<PageHashes> pages, replay_pages;

    int32_t aspect_numerator = 0, aspect_denominator = 0;
    uint32_t replay_aspect_numerator = 0, replay_aspect_denominator = 0;
    bool aspect_applied = false, page_report_done = false;

    uint64_t run_hash = kFnvBasis;
    FrameRecord current;
    uint64_t position = 0, matched = 0, last_matched = 0, failed_files = 0;
    uint64_t recording_start = 0, replay_start = 0;

    uint32_t write1_address = 0, write2_address = 0;
    uint8_t write1_value = 0, write2_value = 0, event = 0;
    float fine_yaw = 0;

    uint64_t asked_length = 0, auto_start = 0;
    bool from_boot = false;

    const char* status = nullptr;
    int64_t status_until = 0;

    bool replay_state_loaded = false, stop_requested = false;

    std::filesystem::path viewing;
    bool viewing_done = false;
    float viewing_pitch = 0;

    bool pitch_noted = false;
    float first_pitch = 0;

    uint32_t previews = 0;
    bool preview_pending = false;
    std::vector<PresentedPicture> presented, replay_presented;
    uint64_t interp_start = 0;
    uint32_t lost = 0;
    std::vector<Mark> marks;
    bool mark_pending = false;
    std::vector<uint8_t> mark_picture;
    uint64_t mark_wait = 0;

    bool settings_copied = false;
    std::string language;
    bool language_checked = false;
    bool as_shown_result = true, as_shown = false;
    std::filesystem::path pose_file;
    std::string pose_log;
    std::vector<uint8_t> preview;

    int hires_every = -1;  // PSX_VANTORQUE_CAPSULE_FRAMES_HIRES, read at the first dump
    std::vector<uint32_t> hires;
    bool ended = false;    // the process was ended (tests' end returns)
};
CapsuleState& state();

// One line to standard error after "vantorque: capsule: ".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_status(const char* text);
void end_now(int status);

// Parts of the recorder and replayer the other files call.
void replay_step();
void record_vblank();
void after_state_load();
const char* shown_status();
void end_with_the_program();
void begin_frame();
void record_frame();
void stop_recording(const char* reason);
void refuse_recording(const char* reason);
bool redirect_save_states(const std::filesystem::path& folder);
void restore_save_states();
bool copy_settings();
void drain_presented();
void write_capsule(const char* reason);
void replay_frame();
void take_preview(bool final);
void take_mark_picture();
void recording_pictures();
void dump_frame(size_t position);
void pose_line();
void page_report(size_t frame);
void end_report();
void write_dma_trace(const char* path);
std::string path_text(const std::filesystem::path& path);
PresentedPicture picture_of(const GlShownRecord& record);
GlShownRecord shown_record(const PresentedPicture& picture);

}  // namespace vantorque::capsule
