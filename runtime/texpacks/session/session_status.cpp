// What the debug commands read and switch: the status record with its text history, the
// dumping switch, the uploads at a texel.
#include <string>

#include "texpacks/pack_errors.h"
#include "texpacks/session/session_state.h"
#include "texpacks/tree_scan.h"
#include "texpacks/tree_tracking.h"

using texpack::current_session;
using texpack::Session;

namespace {

texpack_render_sync_fn sync_fn = nullptr;

// Static text, so the root and diagnostic pointers are never null, even without a session or after
// a failed fill.
const char* const kEmpty = "";

// The tree pack's messages, then the session's last error.
const char* diagnostic(Session& s, const char* messages) {
    std::string text = messages ? messages : "";
    if (!s.last_error.empty()) {
        if (!text.empty()) text += "; ";
        text += s.last_error;
    }
    // Only a change grows the history: the texts A, A, B, A leave A, B, A. The caller gets a
    // pointer into the entry kept here, not into a temporary.
    if (s.history.empty() || s.history.back() != text) s.history.push_back(std::move(text));
    return s.history.back().c_str();
}

// Starts from the session's counters, then overwrites the fields that come from the switches and
// packs.
void fill(Session& s, texpack_diag_info* out) {
    *out = s.counters;
    ReplacementTreeInfo tree{};
    texpack_replacement_tree_info(s.tree, &tree);
    out->root = s.root.c_str();
    out->active = s.replacements || s.dumping;
    out->replacements = s.replacements;
    // A latched dump error shows as 0 here while `active` still counts the dumping switch as on.
    out->dump = s.dumping && !s.dump_error;
    out->format = s.hashes ? 1 : 2;
    out->dumped_textures = tree.dumped_textures;
    out->replacement_count = tree.entry_count;
    if (s.hashes) {
        HashesPackInfo info{};
        texpack_hashes_pack_info(s.hashes, &info);
        // With a Hashes.ini pack its usable entries replace the tree's count set above; the two
        // are not added.
        out->replacement_count = info.usable_entries;
    }
    out->pending_dump_sources = tree.pending_dump_sources;
    out->decoded_images = tree.decoded_images;
    out->decode_evictions = tree.decode_evictions;
    out->decoded_bytes = tree.decoded_bytes;
    out->diagnostic = diagnostic(s, tree.messages);
}

void set_dumping(Session& s, bool on) {
    texpack::render_sync("hd_set_dump");
    if (!on) {
        char error[texpack::kMessageSize] = "";
        // Switching off drains first. If that fails, `dumping` keeps its value and the error is
        // latched, so a later call gets past the early return in texpack_set_dumping and can try
        // again.
        if (texpack_tree_drain_dumps(s.tree, error, sizeof error) < 0) {
            s.last_error = error;
            s.dump_error = true;
            return;
        }
    } else if (!s.replacements) {
        // Runs only when dumping goes on with replacements off; with replacements on, the tracking
        // in use is kept.
        texpack_reset_tracking();
    }
    s.dumping = on;
    s.dump_error = false;
}

}  // namespace

void texpack::render_sync(const char* reason) {
    if (sync_fn) sync_fn(reason);
}

extern "C" {

void texpack_set_render_sync(texpack_render_sync_fn sync) { sync_fn = sync; }

void texpack_diag(texpack_diag_info* out) {
    if (!out) return;
    *out = texpack_diag_info{};
    out->root = out->diagnostic = kEmpty;
    Session* s = current_session();
    if (!s) return;
    // Filling builds strings and may throw; the handler then clears the record again, so no
    // half-filled status is returned.
    try {
        texpack::render_sync("hd_diag");
        fill(*s, out);
    } catch (...) {
        *out = texpack_diag_info{};
        out->root = out->diagnostic = kEmpty;
    }
}

void texpack_set_dumping(int on) {
    Session* s = current_session();
    // Switching on clears a latched error even though the switch stayed on.
    if (!s || (s->dumping == (on != 0) && !s->dump_error)) return;
    try {
        set_dumping(*s, on != 0);
    } catch (...) {
        s->dump_error = true;
    }
}

int texpack_uploads_at(int x, int y, char* text, size_t size) {
    // Emptied first, so that the early return below leaves a terminated text.
    if (text && size) text[0] = '\0';
    const Session* s = current_session();
    if (!s || x < 0 || y < 0) return 0;
    return texpack_hashes_pack_uploads_at(s->hashes, uint32_t(x), uint32_t(y), text, size);
}

}  // extern "C"
