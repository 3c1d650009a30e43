// The session's life: a reload in its fourteen steps, the reload with the current
// switches, and the end of the session.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "texpacks/pack_errors.h"
#include "texpacks/preload.h"
#include "texpacks/session/session_state.h"
#include "texpacks/tracking_snapshot.h"
#include "texpacks/tree_scan.h"
#include "texpacks/tree_tracking.h"

namespace fs = std::filesystem;

namespace texpack {
namespace {

// The one current session, owned here; a reload replaces it and texpack_session_destroy clears it.
Session* session = nullptr;

// The error code form does not throw: a path that cannot be examined counts as absent.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A root given with a trailing separator has an empty last component: neither name rule
// applies to it.
bool hashes_layout(const fs::path& root) {
    // The parent is looked at too, so a root that is a folder directly below Hashes.ini also
    // counts as this layout.
    return present(root / "Hashes.ini") || present(root.parent_path() / "Hashes.ini") ||
           ends_with(root.filename().string(), "-texture-replacements");
}

void make_tree_folders(const fs::path& root) {
    // The two folders end up side by side whether the root is the pack or its "replacements"
    // folder: for pack/replacements, the dumps go to pack/dumps. A folder that cannot be created
    // throws, which ends the reload.
    const fs::path pack = root.filename() == "replacements" ? root.parent_path() : root;
    fs::create_directories(pack / "replacements");
    fs::create_directories(pack / "dumps");
}

// Fills both caches and prints one line about it. Nothing is returned, so an incomplete preload
// does not fail the reload; it just shows as partial or as an error.
void preload(Session& s) {
    texpack_preload_stats tree{}, hashes{};
    const auto start = std::chrono::steady_clock::now();
    const int t = texpack_preload_replacement_tree(s.tree, TEXPACK_PRELOAD_BUDGET, TEXPACK_PRELOAD_WORKERS, &tree);
    // Starts as 1 so that a session without a Hashes.ini pack can still be reported as complete.
    int h = 1;
    if (s.hashes)
        h = texpack_preload_hashes_pack(s.hashes, texpack_preload_budget_left(TEXPACK_PRELOAD_BUDGET, tree),
                                        TEXPACK_PRELOAD_WORKERS, &hashes);
    const uint32_t candidates = tree.candidates + hashes.candidates;
    // With no candidates and no error there is nothing to report.
    if (candidates == 0 && t >= 0 && h >= 0) return;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start).count();
    const char* how = (t < 0 || h < 0) ? " (preload error)" : (t == 1 && h == 1) ? " (complete)" : " (partial)";
    std::printf("morvelant: texture pack: preloaded %d/%d images (%.1f MiB) in %lld ms%s; %d over the %u MiB preload "
                "cap, %d failed (%d worker errors); the rest decode on demand\n",
                int(tree.preloaded + hashes.preloaded), int(candidates), double(tree.bytes + hashes.bytes) / 1048576.0,
                ms, how, int(tree.over_cap + hashes.over_cap), unsigned(TEXPACK_PRELOAD_BUDGET / TEXPACK_MIB),
                int(tree.failed + hashes.failed), int(tree.worker_errors + hashes.worker_errors));
    std::fflush(stdout);
}

// Frees the saved snapshot on each return of carry_tracking; freeing null is harmless when the
// save made nothing.
struct TrackingBytes {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ~TrackingBytes() { std::free(bytes); }
};

// Step 11: both packs' tracking carried into the new session; the message on failure.
const char* carry_tracking(Session& fresh, const Session& old) {
    if (!texpack_tree_adopt_tracking(fresh.tree, old.tree))
        return "Could not preserve texture-upload tracking during reload.";
    // With a Hashes.ini pack on one side only, there is nothing to carry over, and that is no
    // failure.
    if (!fresh.hashes || !old.hashes) return nullptr;
    TrackingBytes saved;
    if (!texpack_save_tracking(old.hashes, &saved.bytes, &saved.size))
        return "Could not save Beetle texture-upload tracking during reload.";
    if (!texpack_restore_tracking(fresh.hashes, saved.bytes, saved.size))
        return "Could not restore Beetle texture-upload tracking during reload.";
    return nullptr;
}

void summary(const Session& s) {
    ReplacementTreeInfo tree{};
    texpack_replacement_tree_info(s.tree, &tree);
    // The tree's counts stand unless there is a Hashes.ini pack, whose counts then replace them.
    // The ignored count comes from the tree in both cases.
    size_t count = tree.entry_count, ambiguous = tree.ambiguous_count;
    if (s.hashes) {
        HashesPackInfo info{};
        texpack_hashes_pack_info(s.hashes, &info);
        count = info.usable_entries;
        ambiguous = info.ambiguous_count;
    }
    std::printf("morvelant: texture pack '%s': %zu replacements, %zu ambiguous, %zu ignored\n", s.root.c_str(), count,
                ambiguous, size_t(tree.pack_error_count));
    std::fflush(stdout);
    if (tree.messages && *tree.messages) std::fprintf(stderr, "morvelant: texture pack: %s\n", tree.messages);
}

// Steps 4 to 13; 1 when the new session is current.
int reload(const char* root, bool replacements, bool dumping, char* error, size_t error_size) {
    // Until it is released below, the new session belongs to this pointer, so a failed step or an
    // exception destroys it and the old session stays current.
    auto fresh = std::make_unique<Session>();
    fresh->root = root;
    fresh->replacements = replacements;
    fresh->dumping = dumping;
    const fs::path path(fresh->root);
    if (hashes_layout(path)) {
        // For a root recognised as this layout, a pack that does not load ends the reload with its
        // message.
        if (!texpack_load_hashes_pack(root, &fresh->hashes, error, error_size)) return 0;
    } else {
        // For other roots the load is just a try: its result and message are dropped, and the tree
        // scan decides.
        char dropped[kMessageSize];
        texpack_load_hashes_pack(root, &fresh->hashes, dropped, sizeof dropped);
    }
    if (!fresh->hashes) make_tree_folders(path);
    if (!texpack_scan_replacements(root, &fresh->tree, error, error_size)) return 0;
    if (replacements) preload(*fresh);
    if (session) {
        char drain[kMessageSize] = "";
        // Dumps still waiting in the old tree are drained before that tree can be deleted. If this
        // fails, the old session stays and keeps the message.
        if (texpack_tree_drain_dumps(session->tree, drain, sizeof drain) < 0) {
            session->last_error = drain;
            texpack_report(error, error_size, drain);
            return 0;
        }
        // Tracking is carried over only from a session that had a switch on and the same root
        // text; otherwise the new one starts without it.
        if ((session->replacements || session->dumping) && session->root == fresh->root) {
            if (const char* failed = carry_tracking(*fresh, *session)) {
                texpack_report(error, error_size, failed);
                return 0;
            }
        }
    }
    Session* old = session;
    // The pointer moves to the new session before the old one is deleted, so current_session does
    // not return a deleted session.
    session = fresh.release();
    delete old;
    summary(*session);
    return 1;
}

}  // namespace

Session::~Session() {
    texpack_free_hashes_pack(hashes);
    texpack_free_replacement_tree(tree);
}

Session* current_session() { return session; }

}  // namespace texpack

using texpack::session;

extern "C" {

int texpack_session_reload(const char* root, int replacements, int dumping, char* error, size_t error_size) {
    if (error && error_size > 0) error[0] = '\0';
    if (!root || !*root) {
        // An empty root with both switches off means closing the session, which succeeds; with
        // either switch on, a directory is required.
        if (!replacements && !dumping) {
            texpack_session_destroy();
            return 1;
        }
        texpack_report(error, error_size, "Select an external texture-pack directory.");
        return 0;
    }
    // The callers use a C interface, so exceptions are turned into a message and 0 here.
    try {
        return texpack::reload(root, replacements != 0, dumping != 0, error, error_size);
    } catch (const std::exception& e) {
        texpack_report(error, error_size, e.what());
    } catch (...) {
        texpack_report(error, error_size, "texture pack reload failed");
    }
    return 0;
}

int texpack_session_reload_current(char* error, size_t error_size) {
    if (error && error_size > 0) error[0] = '\0';
    if (!session) {
        texpack_report(error, error_size, "No texture-pack session is active.");
        return 0;
    }
    try {
        // Copied because the reload deletes the session that owns this string. The copy may throw,
        // so it stands inside the try block.
        const std::string root = session->root;
        return texpack_session_reload(root.c_str(), session->replacements, session->dumping, error, error_size);
    } catch (...) {
        texpack_report(error, error_size, "texture pack reload failed");
        return 0;
    }
}

void texpack_session_destroy(void) {
    texpack::Session* old = session;
    // Cleared before the delete, so nothing can reach a session that is being torn down. Without a
    // session the delete does nothing, and the call may be repeated.
    session = nullptr;
    try {
        delete old;
    } catch (...) {
        // The packs' own teardown does not throw; nothing is left to undo here.
    }
}

void texpack_session_close(void) { texpack_session_destroy(); }

}  // extern "C"
