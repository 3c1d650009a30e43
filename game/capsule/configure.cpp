// The state object, its start from the environment's switches, and the small entries the
// game layer calls every frame: the notes of the running frame and the values replayed.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "game/capsule/capsule_state.h"

namespace vantorque::capsule {
namespace {

// Owns the one CapsuleState behind state() and fills it from environment variables in configure. A
// replay's records are read into memory there, and the replayed_ functions later answer from them
// by position. The note functions store the running frame's values in the same object. Calls to
// the game layer go through links(), which gives the program's table until set_links supplies
// another.
CapsuleState* the_state = nullptr;
GameLinks current_links{};
bool links_set = false;

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as not set.
    return v && *v ? v : nullptr;
}

bool env_on(const char* name) {
    const char* v = env(name);
    // Only the first character counts: "1" and "10" switch on, "true" does not.
    return v && v[0] == '1';
}

void read_replay(CapsuleState& s, const char* folder) {
    s.replay_folder = std::filesystem::u8path(folder);
    uint64_t start = 0;
    // input.bin is the one file a replay cannot do without; the reads after it may fail and leave
    // their outputs empty or zero.
    if (!decode_input(read_file(s.replay_folder / "input.bin", kInputLimit), s.replay_records, start) ||
        s.replay_records.empty()) {
        log("%s holds no readable input.bin\n", folder);
        end_now(2);
        // Needed because a test's end_process returns; replay then stays none.
        return;
    }
    s.replay_start = start;
    const std::vector<uint8_t> toml = read_file(s.replay_folder / "capsule.toml", kTomlLimit);
    read_aspect(std::string_view(reinterpret_cast<const char*>(toml.data()), toml.size()), s.replay_aspect_numerator,
                s.replay_aspect_denominator);
    decode_pages(read_file(s.replay_folder / "pages.bin", kPagesLimit), kPagesPerEntry, s.replay_pages);
    if (const char* dump = env("PSX_VANTORQUE_CAPSULE_FRAMES")) s.dump_folder = std::filesystem::u8path(dump);
    if (const char* pose = env("PSX_VANTORQUE_CAPSULE_POSE")) s.pose_file = std::filesystem::u8path(pose);
    if (env_on("PSX_VANTORQUE_CAPSULE_AS_SHOWN")) {
        s.as_shown = decode_presented(read_file(s.replay_folder / "presented.csv", kPresentedLimit),
                                      s.replay_presented) &&
                     !s.replay_presented.empty();
        if (!s.as_shown)
            log("%s holds no readable %s, the replay presents its own pictures\n", folder, "presented.csv");
    }
    // Set last, so busy() reports a replay only after its records are in place.
    s.replay = Replay::waiting;
}

}  // namespace

CapsuleState& state() {
    if (!the_state) the_state = new CapsuleState;
    return *the_state;
}

const GameLinks& links() { return links_set ? current_links : program_links(); }

void set_links(const GameLinks& l) {
    current_links = l;
    links_set = true;
}

void log(const char* format, ...) {
    // Longer messages are cut to 1023 characters.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "vantorque: capsule: %s", line);
}

void set_status(const char* text) {
    CapsuleState& s = state();
    // The pointer is kept, not the text, so the caller must pass a string that outlives the
    // display, such as a literal.
    s.status = text;
    // One second in nanoseconds, on the steady clock so that a change of the system time does not
    // affect it.
    s.status_until = steady_ns() + 1000000000;
}

void end_now(int status) {
    // The flag is set first because the program's end_process does not come back.
    state().ended = true;
    links().end_process(status);
}

std::string path_text(const std::filesystem::path& path) {
    const std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

void configure() {
    // Every reference obtained from state() before this call dangles afterwards.
    delete the_state;
    the_state = new CapsuleState;
    CapsuleState& s = *the_state;
    s.preview.resize(kPreviewBytes);
    s.from_boot = env_on("PSX_VANTORQUE_CAPSULE_FROM_BOOT");
    // Text that does not start with a number gives 0, the same as the default.
    if (const char* asked = env("PSX_VANTORQUE_CAPSULE_RECORD")) s.asked_length = std::strtoull(asked, nullptr, 10);
    if (const char* replay = env("PSX_VANTORQUE_CAPSULE_REPLAY")) read_replay(s, replay);
}

int busy() {
    const CapsuleState& s = state();
    return s.recording != Rec::idle || s.replay != Replay::none ? 1 : 0;
}

const char* shown_status() {
    const CapsuleState& s = state();
    return s.status && steady_ns() < s.status_until ? s.status : nullptr;
}

// Keeps two slots, with address 0 marking the first as free. Writes to A, B and A again leave A's
// latest value in slot one and B in slot two; a write to C then replaces B. The result is the
// first slot's address before the call, so 0 means nothing was noted yet.
uint32_t note_guest_write(uint32_t address, uint8_t value) {
    CapsuleState& s = state();
    const uint32_t before = s.write1_address;
    if (s.write1_address != 0 && s.write1_address != address) {
        s.write2_address = address;
        s.write2_value = value;
    } else {
        s.write1_address = address;
        s.write1_value = value;
    }
    return before;
}

void note_look_pitch(double pitch) {
    CapsuleState& s = state();
    // Only the first pitch after recording starts is kept; later calls change nothing.
    if (s.recording != Rec::recording || s.pitch_noted) return;
    s.first_pitch = float(pitch);
    s.pitch_noted = true;
}

void note_frame_event(uint8_t event) { state().event = event; }
void note_fine_yaw(double yaw) { state().fine_yaw = float(yaw); }

namespace {

const FrameRecord* last_applied() {
    const CapsuleState& s = state();
    if (s.replay != Replay::replaying || s.position == 0 || s.position > s.replay_records.size()) return nullptr;
    // position counts the records already applied, so position 1 means record 0. Position 0 or one
    // beyond the records has no applied frame and gives null.
    return &s.replay_records[s.position - 1];
}

}  // namespace

int replayed_look_pitch(double* out) {
    const FrameRecord* r = last_applied();
    // On 0 the caller's value is left untouched.
    if (!r || !out) return 0;
    *out = r->end_pitch;
    return 1;
}

int replayed_fine_yaw(double* out) {
    const FrameRecord* r = last_applied();
    if (!r || !out) return 0;
    *out = r->fine_yaw;
    return 1;
}

}  // namespace vantorque::capsule
