// Level intake on the guest thread and the build worker; they meet under one lock that
// the worker holds only to take a request and to publish what it built.
#include "renderer_gl/ddgi/ddgi_level.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "renderer_gl/ddgi/ddgi_emission.h"
#include "renderer_gl/ddgi/ddgi_level_build.h"
#include "renderer_gl/ddgi/ddgi_scene.h"

namespace {

// Takes level faces from the submitting thread, builds them on a worker and lends the result to
// the uploader. ddgi_level_submit fills staging and sets request; work_loop swaps staging with
// work, builds without the lock and sets ready; ddgi_level_take hands out pointers and sets busy;
// ddgi_level_taken ends the loan or offers the same build again. There is one set of build arrays,
// so no build starts while a result is fresh or being uploaded. The mission counter tells which
// results have gone stale.
constexpr int kMax = DDGI_LEVEL_FACES;
constexpr uint64_t kRetryNs = 250000000;

struct Level {
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    bool run = true;
    // The submitter writes staging under the lock; work belongs to the worker while it builds.
    // They trade places when a request is taken, so staging then holds the faces of the build
    // before.
    std::vector<ddgi_face> staging, work;
    // The geometry generation each buffer holds. Equal numbers mean equal positions, which spares
    // comparing or copying them.
    uint64_t staging_gen = 0, work_gen = 0;
    DdgiLevelBuild build;
    // Three floats per face, passed from the submitter's own buffer through pending, under the
    // lock, to the worker's.
    std::vector<float> emission_new, emission_pending, emission_work;
    float hint[4] = {0, 0, 0, 0}, hint_pending[4] = {}, hint_work[4] = {0, 0, 0, 0};
    float hint_hashed[4] = {0, 0, 0, -9};
    bool emission_waits = false;
    // The face count to build, with -1 for no request; 0 is a real request for an empty level. A
    // newer submission overwrites one not yet taken.
    int request = -1;
    uint64_t last_hash = 0, generation = 0;
    int last_count = -1;
    uint64_t mission = 0, built_mission = 0;
    // The count of the last build, or -1 to force the next one to be full.
    int built_count = -1;
    bool ready = false, fit_ready = false, fit_taken = false, busy = false, working = false;
    int result_faces = 0, result_nodes = 0;
    uint64_t result_mission = 0;
    // Zero unless an upload failed; then the clock time in nanoseconds from which the build is
    // offered again.
    uint64_t retry_at = 0;
    ddgi_fit fit_published{};
};

Level* level = nullptr;
// Once set this is never cleared, so a failed start is reported once and later submissions return
// 0.
bool level_failed = false;
// Guards the worker's thread object: the renderer's shutdown joins it while a later
// submission may start it again.
std::mutex worker_lock;

bool log_on() { return std::getenv("PSX_DDGI") != nullptr; }

// Only the count and the nine position words of each face are mixed in, so a change of material
// leaves the hash as it was.
uint64_t geometry_hash(const ddgi_face* faces, int count) {
    uint64_t h = uint64_t(int64_t(count)) ^ 0x14650fb0739d0383ull;
    for (int i = 0; i < count; ++i) {
        uint32_t words[9];
        std::memcpy(words, faces[i].world, sizeof words);
        for (uint32_t w : words) h = (h ^ w) * 0x100000001b3ull;
    }
    return h;
}

// The worker's wait: a request to take, no result waiting (unless a retry is due) and
// no upload running.
bool nothing_to_do(const Level& l) {
    // The uploader reads the same arrays a build writes, hence the wait for ready and busy. A
    // build whose upload failed may be overwritten by a newer request.
    return l.request < 0 || (l.ready && l.retry_at == 0) || l.busy;
}

void work_loop(Level& l) {
    platform_thread_set_name("psx-gl-level");
    std::unique_lock<std::mutex> hold(l.lock);
    for (;;) {
        l.wake.wait(hold, [&l] { return !l.run || !nothing_to_do(l); });
        if (!l.run) return;
        std::swap(l.staging, l.work);
        std::swap(l.staging_gen, l.work_gen);
        l.ready = false;
        l.retry_at = 0;
        // A request dropped by a mission change leaves this flag set, so its emission still
        // reaches the next build.
        if (l.emission_waits) {
            std::swap(l.emission_pending, l.emission_work);
            std::memcpy(l.hint_work, l.hint_pending, sizeof l.hint_work);
            l.emission_waits = false;
        }
        const int count = l.request;
        l.request = -1;
        const uint64_t mission = l.mission;
        // A repack reuses the tree, so it needs the same count, mission and positions as the last
        // build. Where the generations differ, the positions are compared with the previous faces,
        // now in staging: a level sent again unmoved is only repacked.
        bool full = count <= 0 || count != l.built_count || mission != l.built_mission;
        if (!full && l.work_gen != l.staging_gen)
            for (int i = 0; i < count && !full; ++i)
                full = std::memcmp(l.work[size_t(i)].world, l.staging[size_t(i)].world, 36) != 0;
        // Set before the lock is let go, so that ddgi_level_idle cannot report idle between taking
        // the request and building it.
        l.working = true;
        hold.unlock();

        const uint64_t start = platform_monotonic_ns();
        DdgiBuildOutcome out = full ? ddgi_level_build_full(l.build, l.work.data(), count)
                                    : ddgi_level_build_repack(l.build, l.work.data(), count);
        if (log_on())
            std::fprintf(stderr, "ddgi level: %d faces, %d nodes, %s in %.2f ms\n", count, out.nodes,
                         full ? "made" : "materials repacked", double(platform_monotonic_ns() - start) / 1e6);
        bool fitted = false;
        // A repack leaves the lamp fit alone.
        if (full && count > 0) {
            ddgi_level_dump(l.work.data(), l.emission_work.data(), count);
            ddgi_level_fit(l.build, l.work.data(), l.emission_work.data(), count, l.hint_work);
            fitted = true;
        }

        hold.lock();
        l.working = false;
        l.built_count = count;
        l.built_mission = mission;
        // The mission changed during the build, so the result is never offered.
        if (l.mission != mission) {
            l.built_count = -1;  // the next submission builds afresh
            l.wake.notify_all();
            continue;
        }
        if (fitted) {
            // fit_ready stays set until a take or a mission change. When a repack replaces a build
            // whose upload failed, the fit of that build therefore still goes out with it.
            l.fit_published = l.build.fit;
            l.fit_ready = true;
        }
        l.ready = true;
        l.result_faces = count > 0 ? count : 0;
        l.result_nodes = count > 0 ? out.nodes : 0;
        l.result_mission = mission;
        l.wake.notify_all();
    }
}

void say_no_room() {
    level_failed = true;
    std::printf("morvelant: GL probe lighting has no room or thread for the level's faces, the sun sees only "
                "the frame\n");
    std::fflush(stdout);
}

// A renderer shut down stopped the worker; one started again needs it back, with
// whatever request waits.
bool restart_worker(Level& l) {
    // The thread lock is taken before the level's lock, here as in the shutdown; the opposite
    // order in one of them could deadlock.
    std::lock_guard<std::mutex> thread_hold(worker_lock);
    if (l.worker.joinable()) return true;
    {
        std::lock_guard<std::mutex> hold(l.lock);
        // This has to precede the new thread, which would otherwise see run false and return at
        // once.
        l.run = true;
    }
    try {
        l.worker = std::thread(work_loop, std::ref(l));
    } catch (...) {
        return false;
    }
    return true;
}

Level* start_level() {
    if (level_failed) return nullptr;
    if (level) {
        if (restart_worker(*level)) return level;
        say_no_room();
        return nullptr;
    }
    Level* l = new (std::nothrow) Level;
    try {
        if (!l) throw std::bad_alloc();
        l->staging.resize(kMax);
        l->work.resize(kMax);
        l->emission_new.assign(size_t(kMax) * 3, 0.0f);
        l->emission_pending.assign(size_t(kMax) * 3, 0.0f);
        l->emission_work.assign(size_t(kMax) * 3, 0.0f);
        ddgi_level_build_allocate(l->build);
        // The thread starts last: if an allocation throws, no worker exists yet and the Level can
        // be deleted.
        l->worker = std::thread(work_loop, std::ref(*l));
    } catch (...) {
        delete l;
        say_no_room();
        return nullptr;
    }
    level = l;
    return level;
}

}  // namespace

extern "C" {

int ddgi_level_submit(const void* data, int count, int materials_only) {
    // Null data is accepted with a count of 0, which asks for an empty level.
    if (count < 0 || (!data && count > 0)) return 0;
    if (count > kMax) {
        std::printf("morvelant: GL probe lighting got a level of %d faces, more than %d, the sun sees only the frame\n",
                    count, kMax);
        std::fflush(stdout);
        return 0;
    }
    Level* l = start_level();
    if (!l) return 0;
    const ddgi_face* faces = static_cast<const ddgi_face*>(data);
    // The caller vouches that the positions are unchanged, so hashing is skipped and the old hash
    // stands.
    const bool same_shape = materials_only && count == l->last_count;
    const uint64_t hash = same_shape ? l->last_hash : geometry_hash(faces, count);
    float hint[4];
    {
        std::lock_guard<std::mutex> hold(l->lock);
        std::memcpy(hint, l->hint, sizeof hint);
    }
    const bool emission = hash != l->last_hash || count != l->last_count ||
                          std::memcmp(hint, l->hint_hashed, sizeof hint) != 0;
    if (emission) {
        // Emission is worked out before the lock is taken again, so the worker and uploader are
        // not held up. The copy gets a neutral colour, which keeps the face's current colour out
        // of the result.
        for (int i = 0; i < count; ++i) {
            ddgi_face f = faces[i];
            std::memset(f.colour, 128, sizeof f.colour);
            ddgi_face_emission(&f, &l->emission_new[size_t(i) * 3]);
        }
        std::memcpy(l->hint_hashed, hint, sizeof hint);
    }
    std::lock_guard<std::mutex> hold(l->lock);
    if (!materials_only) ++l->generation;
    // After the worker's swap staging may hold older geometry: with generation 5 taken and 4 left
    // in staging, a materials-only call must copy whole faces. Otherwise the 24 material bytes at
    // offset 48 are enough.
    if (!materials_only || l->staging_gen != l->generation) {
        if (count > 0) std::memcpy(l->staging.data(), faces, sizeof(ddgi_face) * size_t(count));
    } else {
        for (int i = 0; i < count; ++i) {
            uint8_t* to = reinterpret_cast<uint8_t*>(&l->staging[size_t(i)]) + 48;
            const uint8_t* from = reinterpret_cast<const uint8_t*>(&faces[i]) + 48;
            if (std::memcmp(to, from, 24) != 0) std::memcpy(to, from, 24);
        }
    }
    l->staging_gen = l->generation;
    l->last_count = count;
    l->last_hash = hash;
    if (emission) {
        std::copy(l->emission_new.begin(), l->emission_new.begin() + size_t(count) * 3, l->emission_pending.begin());
        std::memcpy(l->hint_pending, hint, sizeof hint);
        l->emission_waits = true;
    }
    l->request = count;
    l->wake.notify_all();
    return 1;
}

void ddgi_level_set_sun_hint(const float hint[4]) {
    Level* l = level;
    if (!l) return;
    std::lock_guard<std::mutex> hold(l->lock);
    std::memcpy(l->hint, hint, sizeof l->hint);
}

void ddgi_level_mission_changed(void) {
    // Runs even when no level was ever submitted.
    ddgi_reset_scene_history();
    Level* l = level;
    if (!l) return;
    std::lock_guard<std::mutex> hold(l->lock);
    // An upload in progress is left to finish; ddgi_level_taken then sees the old mission and does
    // not offer the build again.
    ++l->mission;
    l->request = -1;
    l->ready = l->fit_ready = false;
    l->retry_at = 0;
    l->wake.notify_all();
}

int ddgi_level_take(ddgi_level_result* out) {
    Level* l = level;
    if (!l) return 0;
    std::lock_guard<std::mutex> hold(l->lock);
    // A newer request beats a failed upload: the old build is held back so that the worker can
    // replace it.
    if (l->retry_at != 0 && (l->request >= 0 || platform_monotonic_ns() < l->retry_at)) return 0;
    if (!l->ready) return 0;
    *out = ddgi_level_result{l->build.face_texels.data(), l->build.node_texels.data(), l->build.row_stamps.data(),
                             l->result_faces, l->result_nodes, l->build.last_full_build, l->result_mission,
                             l->fit_ready ? &l->fit_published : nullptr, l->build.nodes[0]};
    l->busy = true;
    // Remembered so that a failed upload can offer the fit again along with the build.
    l->fit_taken = l->fit_ready;
    l->ready = l->fit_ready = false;
    l->retry_at = 0;
    return 1;
}

void ddgi_level_taken(int uploaded) {
    Level* l = level;
    if (!l) return;
    std::lock_guard<std::mutex> hold(l->lock);
    if (!uploaded && l->result_mission == l->mission) {
        l->ready = true;
        l->fit_ready = l->fit_taken;
        l->retry_at = platform_monotonic_ns() + kRetryNs;
    }
    l->busy = false;
    // The worker may be waiting for busy to clear with a request already queued.
    l->wake.notify_all();
}

void ddgi_level_shutdown(void) {
    Level* l = level;
    if (!l) return;
    std::lock_guard<std::mutex> thread_hold(worker_lock);
    if (!l->worker.joinable()) return;
    {
        // The lock is released again before the join, since the worker needs it to wake and see
        // run. A build under way is finished first.
        std::lock_guard<std::mutex> hold(l->lock);
        l->run = false;
        l->wake.notify_all();
    }
    l->worker.join();
}

uint64_t ddgi_level_mission(void) {
    Level* l = level;
    if (!l) return 0;
    std::lock_guard<std::mutex> hold(l->lock);
    return l->mission;
}

int ddgi_level_working(void) {
    Level* l = level;
    if (!l) return 0;
    std::lock_guard<std::mutex> hold(l->lock);
    return l->working;
}

int ddgi_level_idle(void) {
    Level* l = level;
    if (!l) return 1;
    std::lock_guard<std::mutex> hold(l->lock);
    // Also 1 while a request is held back by a result not yet taken.
    return !l->working && nothing_to_do(*l);
}

}  // extern "C"
