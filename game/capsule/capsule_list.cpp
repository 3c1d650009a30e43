// The player's side: the capsules listed newest first, a capsule's start state loaded to
// look at, the check that it fits the disc language in use, deletion, and the F12 key.
#include <algorithm>
#include <chrono>
#include <system_error>

#include "game/capsule/capsule_state.h"
#include "state/savestate.h"

namespace vantorque::capsule {
namespace {

namespace fs = std::filesystem;

// Builds the list of capsules from a folder and turns one entry into a loaded start state. A name
// from outside must pass parse_folder_name and plain_folder before load_for_viewing or remove acts
// on its path. Viewing then checks the recording and the disc language, points the save slots at
// the capsule and requests slot 0, leaving the path in the shared CapsuleState. The key handler
// takes the same route with the first listed entry that has frames.
constexpr size_t kStateLimit = 64u << 20, kRamLimit = 8u << 20, kCheckedInput = 2097152, kPictureLimit = 8388608;

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A plain folder: not a link and a directory, both known without error.
bool plain_folder(const fs::path& path) {
    std::error_code ec;
    // is_directory follows links, so without this test first a link to a directory would pass as a
    // plain folder.
    const bool link = fs::is_symlink(path, ec);
    if (ec || link) return false;
    const bool dir = fs::is_directory(path, ec);
    return !ec && dir;
}

int64_t write_time(const fs::path& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return 0;
    // The file clock's epoch depends on the library; to_sys brings the time to the Unix epoch.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t).time_since_epoch())
        .count();
}

Entry entry_of(const fs::path& path, const std::string& name, int64_t seconds) {
    Entry e{name, seconds, 0, 0, 0};
    std::error_code ec;
    if (fs::is_regular_file(path / "capsule.toml", ec)) {
        // compose_description writes the frame count as its first line, so the head of the file is
        // enough. Without a readable count, frames stays 0 and capsule_key passes the entry over.
        e.frames = read_frames(text_of(read_head(path / "capsule.toml", 511)));
    }
    while (e.previews <= 79 && fs::exists(path / preview_name(e.previews), ec)) ++e.previews;
    // The count stops at the first missing index and at 80. With previews 0, 1 and 3 on disk it is
    // 2, and the time comes from index 1.
    if (e.previews > 0) e.newest_preview_time = write_time(path / preview_name(e.previews - 1));
    return e;
}

bool refuse_viewing() {
    set_status("capsule NOT loaded");
    return false;
}

}  // namespace

std::vector<Entry> list(const fs::path& capsules) {
    std::vector<Entry> out;
    std::error_code ec;
    fs::directory_iterator it(capsules, ec);
    if (ec) return out;
    for (const fs::directory_entry& d : it) {
        const std::string name = path_text(d.path().filename());
        int64_t seconds = 0;
        if (!plain_folder(d.path()) || !parse_folder_name(name, seconds)) continue;
        out.push_back(entry_of(d.path(), name, seconds));
    }
    // Within one second the longer name goes first, because "-10" was taken after "-9" but sorts
    // below it as text. The name without a suffix comes last.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        if (a.name.size() != b.name.size()) return a.name.size() > b.name.size();
        return a.name > b.name;
    });
    return out;
}

bool check_complete(const fs::path& capsule, float& first_pitch) {
    const uint32_t frames = read_frames(text_of(read_file(capsule / "capsule.toml", kTomlLimit)));
    if (frames == 0) return false;
    std::vector<FrameRecord> records;
    uint64_t start = 0;
    // The smaller kCheckedInput limit applies here, so a larger input.bin reads as empty and
    // fails. Equal counts with frames above 0 also guarantee that records has a front element.
    if (!decode_input(read_file(capsule / "input.bin", kCheckedInput), records, start) || records.size() != frames)
        return false;
    first_pitch = records.front().first_pitch;
    return true;
}

bool language_compatible(const fs::path& capsule) {
    const std::string toml = text_of(read_file(capsule / "capsule.toml", kTomlLimit));
    if (toml.empty()) return false;
    std::string active = links().current_language();
    if (active.empty()) active = "English";
    // Only a missing key falls through to the RAM check. Broken TOML or an unknown language comes
    // back as an empty string, which cannot equal active, so the capsule is refused.
    if (const std::optional<std::string> language = read_language(toml)) return *language == active;
    // An older capsule without the key: the language disc's data inside the start state.
    char slot[1024];
    if (!savestate_slot_path(0, slot, sizeof slot)) return false;
    // Only the file name of slot 0 is used; the directory is always the capsule's own.
    const std::vector<uint8_t> blob = read_file(capsule / fs::path(slot).filename(), kStateLimit);
    std::vector<StateSection> sections;
    if (!state_sections(blob, sections)) return false;
    const StateSection* ram = nullptr;
    for (const StateSection& s : sections) {
        if (s.id != 2) continue;
        // A second section with id 2 makes the state ambiguous, so it is refused.
        if (ram) return false;
        ram = &s;
    }
    std::vector<uint8_t> bytes;
    return ram && inflate_section(*ram, kRamLimit, bytes) && bytes.size() >= kHashedRam &&
           links().state_ram_matches(bytes.data(), bytes.size());
}

bool language_matches(const fs::path& capsule) {
    if (language_compatible(capsule)) return true;
    std::string active = links().current_language();
    if (active.empty()) active = "English";
    log("the state of %s has an incompatible disc language (active %s)\n", path_text(capsule).c_str(), active.c_str());
    return false;
}

int load_for_viewing(const std::string& name) {
    CapsuleState& s = state();
    const fs::path path = folder() / fs::u8path(name);
    int64_t seconds = 0;
    float pitch = 0;
    if (s.recording != Rec::idle || s.replay != Replay::none || !s.viewing.empty() || savestate_pending() ||
        !parse_folder_name(name, seconds) || !plain_folder(path) || !check_complete(path, pitch))
        return refuse_viewing();
    if (!language_matches(path)) {
        set_status("Switch disc language in the launcher");
        return 0;
    }
    // The redirect must come before the slot calls, so that slot 0 means the capsule's state.
    if (!redirect_save_states(path)) return refuse_viewing();
    if (savestate_slot_exists(0) && savestate_request_load(0)) {
        // The viewing fields are set only once the load request is accepted; a non-empty path
        // blocks another viewing.
        s.viewing = path;
        s.viewing_pitch = pitch;
        s.viewing_done = false;
        return 1;
    }
    // Gives the slots back when no load was started, or later saves would still use the capsule's
    // folder.
    restore_save_states();
    return refuse_viewing();
}

bool remove(const fs::path& capsules, const std::string& name) {
    int64_t seconds = 0;
    if (!parse_folder_name(name, seconds)) return false;
    const fs::path path = capsules / fs::u8path(name);
    if (!plain_folder(path)) return false;
    std::error_code ec;
    // Deletes an empty folder directly; only the "not empty" error leads to the recursive delete.
    fs::remove(path, ec);
    if (ec == std::errc::directory_not_empty) {
        ec.clear();
        fs::remove_all(path, ec);
    }
    return !ec;
}

std::string recording_name() {
    const CapsuleState& s = state();
    return s.recording == Rec::idle ? std::string() : path_text(s.recording_folder.filename());
}

std::vector<uint8_t> read_picture_file(const fs::path& path) { return read_file(path, kPictureLimit); }

void capsule_key(bool repeat, bool ctrl, bool shift) {
    if (repeat || (shift && !ctrl)) return;
    // Plain F12 also reaches the toggle while a recording is waiting or running, so viewing cannot
    // start then.
    if (ctrl || state().recording != Rec::idle) return toggle_recording();
    for (const Entry& e : list(folder()))
        if (e.frames != 0) {
            // Only the newest entry with frames is tried; if it is refused, older ones are not.
            load_for_viewing(e.name);
            return;
        }
    set_status("no capsule");
}

}  // namespace vantorque::capsule
