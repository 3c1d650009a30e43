/*
 * Counts game sessions, keeps a note of the latest load request and reports a failed one in a
 * one-line JSON file. The first frame call reads the environment; later ones arm the tracker again
 * for a new session, take over its note and watch the save-state status until the load has ended.
 * The note must be made before that load completes, because its generation number is what tells a
 * new result from an old one.
 */
#include "host/session/load_receipt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/time/vblank.h"
#include "host/files/atomic_replace.h"
#include "host/frame/host_pacing.h"
#include "state/savestate.h"

namespace {

struct note_record {
    uint64_t id = 0, session = 0;
    uint32_t generation = 0;
    // Kept as a pointer, so the text must stay valid until take_note copies it.
    const char* reason = nullptr;
    int slot = -1;
};
note_record note;
uint64_t session_counter = 0;

struct receipt_tracker {
    bool checked = false, enabled = false;
    std::string path;
    uint64_t armed_session = 0;
    bool load_requested = false;
    int requested_slot = -1;
    uint64_t note_id = 0;
    uint32_t note_generation = 0;
    bool note_taken = false, load_done = false, load_ok = false;
    std::string error;
    bool has_error = false;
    uint64_t last_session = 0;
    uint64_t next_write_ms = 0;
    bool written = false;
};
receipt_tracker rx;

void arm(receipt_tracker& r) {
    r.armed_session = session_counter;
    r.note_id = 0;
    r.note_generation = 0;
    r.note_taken = false;
    // With no load requested there is nothing to wait for, so that counts as done.
    r.load_done = !r.load_requested;
    r.load_ok = false;
    r.error.clear();
    r.has_error = false;
}

void take_note(receipt_tracker& r) {
    r.note_id = note.id;
    r.note_taken = true;
    r.note_generation = note.generation;
    r.requested_slot = note.slot;
    r.has_error = note.reason != nullptr;
    r.error = note.reason ? note.reason : "";
    // A note with a reason means the load never got under way, so it is finished at once, as a
    // failure.
    r.load_done = r.has_error;
}

void first_call(receipt_tracker& r) {
    r.checked = true;
    const char* path = std::getenv("PSX_OPENXR_READY_FILE");
    if (!path || !path[0]) return;
    struct stat st;
    // Only a path where nothing exists is accepted. lstat does not follow links, so a dangling
    // link counts as existing and is refused too.
    if (::lstat(path, &st) == 0 || errno != ENOENT) {
        std::fprintf(stderr, "morvelant: refusing %s OpenXR readiness path '%s'\n",
                     ::lstat(path, &st) == 0 ? "existing" : "unreadable", path);
        return;
    }
    r.enabled = true;
    r.path = path;
    const char* slot = std::getenv("PSX_LOAD_SLOT");
    r.load_requested = slot && slot[0];
    r.requested_slot = r.load_requested ? load_slot_from_text(slot) : -1;
    arm(r);
    r.last_session = session_counter;
    // An invalid slot goes through the same note as a failed request, so the frame call running
    // now can take it and report it.
    if (r.load_requested && r.requested_slot < 0) load_request_note(-1, "state_load_request_invalid");
}

// The error text is put into the JSON unescaped, so it must hold no quotes or backslashes. The
// status is set between braces here, so savestate_status_json has to supply bare members.
void write_receipt(receipt_tracker& r, int ready, const char* error, uint64_t now) {
    char status[512];
    savestate_status_json(status, sizeof status);
    char line[2048];
    // No part of this system fills the VR view: its values read 0.
    const int n = std::snprintf(line, sizeof line,
                                "{\"schema\":2,\"ready\":%d,\"error\":\"%s\",\"frame\":%llu,\"openxr\":{\"session_"
                                "generation\":%llu,\"submitted_session_generation\":%llu,\"running\":%u,\"tracking\":%"
                                "u,\"submitted\":%llu,\"empty\":%llu,\"failures\":%llu},\"savestate\":{%s}}\n",
                                ready, error, (unsigned long long)vblank_count(), 0ull, 0ull, 0u, 0u, 0ull, 0ull, 0ull,
                                status);
    // snprintf returns the length it wanted, not what fitted: 3000 would be cut to 2047, the
    // buffer without its terminator.
    const size_t size = n < 0 ? 0 : std::min(size_t(n), sizeof line - 1);
    const char* why = nullptr;
    if (atomic_replace_file(r.path.c_str(), line, size, &why)) {
        r.written = true;
        return;
    }
    std::fprintf(stderr, "morvelant: cannot publish OpenXR startup receipt '%s': %s\n", r.path.c_str(),
                 why ? why : "unknown error");
    // written stays false, so a failed write is tried again after a second rather than on the next
    // frame.
    r.next_write_ms = now + 1000;
}

}  // namespace

uint64_t host_game_session() { return session_counter; }
void host_game_session_advance() {
    if (++session_counter == 0) ++session_counter;
}

// "7" and "07" give 7, "11" gives 1 * 10 + 1 = 11, and "12" is out of range and gives -1. The
// limit of two characters also rules out overflow.
int load_slot_from_text(const char* text) {
    if (!text || !text[0] || std::strlen(text) > 2) return -1;
    int slot = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        slot = slot * 10 + (*p - '0');
    }
    return slot <= 11 ? slot : -1;
}

void load_request_note(int slot, const char* reason) {
    // 0 stands for "no note yet", so the counter skips it when it wraps.
    if (++note.id == 0) ++note.id;
    note.session = session_counter;
    savestate_status st{};
    savestate_status_get(&st);
    note.generation = st.generation;
    note.reason = reason;
    note.slot = slot;
}

void readiness_receipt_frame(uint64_t) {
    receipt_tracker& r = rx;
    if (!r.checked) first_call(r);
    if (!r.enabled) return;
    // A new session forgets the old result and may write a receipt of its own.
    if (session_counter != r.last_session) {
        arm(r);
        r.last_session = session_counter;
        r.written = false;
    }
    // Notes from another session and the one already taken are passed over; a newer note in the
    // same session replaces the earlier one.
    if (r.load_requested && note.session == r.armed_session && note.id != 0 && note.id != r.note_id) {
        take_note(r);
        r.load_ok = false;
    }
    savestate_status st{};
    savestate_status_get(&st);
    // The result must be newer than the note and for the same slot. With a note at generation 4
    // for slot 3, a status still at generation 4 is an earlier operation and is ignored.
    if (r.load_requested && r.note_taken && !r.load_done && !st.pending && st.generation > r.note_generation &&
        st.last_op == 1 && st.last_slot == r.requested_slot) {
        r.load_done = true;
        r.load_ok = st.last_ok != 0;
    }
    const uint64_t now = host_time_ms();
    if (now < r.next_write_ms || r.written) return;
    if (r.load_requested && r.load_done && !r.load_ok)
        write_receipt(r, 0, r.has_error && !r.error.empty() ? r.error.c_str() : "state_load_failed", now);
    // The ready receipt needs a running VR session, which nothing in this system starts.
}

void load_receipt_reset_for_test() {
    rx = receipt_tracker{};
    note = note_record{};
    session_counter = 0;
}
