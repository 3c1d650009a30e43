/*
 * Decodes movie frames on a worker thread while the host asks for them without waiting on a
 * decode. request and stop change the wanted movie and index under mutex_ and wake the worker,
 * which fills queue_ in rising index order. generation_ ties the two sides together: each change
 * of request raises it, and the worker then closes its decoder, opens the file now wanted and
 * throws away a frame begun for the old one.
 */
#include "game/hd/movie_player.h"

#include <cstdio>
#include <limits>

#include "launcher/shared/hd/hd_manifest.h"
#include "launcher/shared/hd_files.h"

namespace vantorque::movies {
namespace {

// Compared in 64 bits so that adding the first frame and the length cannot overflow.
bool valid_frame(const Asset& asset, uint32_t b) {
    return asset.kind == hd_movie && int64_t(asset.first_frame) <= int64_t(b) &&
           int64_t(b) < int64_t(asset.first_frame) + asset.frames;
}

}  // namespace

SharedFrame decode_frame(const hd_decoder_api* table, hd_decoder* handle, const Asset& asset, uint32_t index) {
    auto f = std::make_shared<MovieFrame>();
    f->index = index;
    f->width = uint32_t(asset.width);
    f->height = f->width * 3 / 4;
    f->picture_height = uint32_t(asset.height);
    // Centres the picture between black bars: width 1440 gives height 1080, and a picture 800 rows
    // high starts at row 140.
    f->top = (f->height - f->picture_height) / 2;
    f->pixels.assign(size_t(f->width) * f->height, 0xFF000000u);
    const size_t count = size_t(f->width) * f->picture_height;
    if (table->read_frame(handle, index, f->pixels.data() + size_t(f->width) * f->top, count) != 1) return nullptr;
    return f;
}

MoviePlayer::MoviePlayer(const hd_decoder_api* table, std::filesystem::path pack_folder)
    : table_(table), pack_folder_(std::move(pack_folder)) {}

MoviePlayer::~MoviePlayer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The worker uses the table and this object's members until it ends, so it must be joined
    // before they go.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
    queue_.clear();
}

uint64_t MoviePlayer::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

// The caller must hold mutex_.
void MoviePlayer::clear_locked() {
    ++generation_;
    queue_.clear();
}

void MoviePlayer::request(const Asset& asset, uint32_t b) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!valid_frame(asset, b)) {
            // Only the first invalid frame after a request raises the generation; repeats change
            // nothing.
            if (has_request_) {
                has_request_ = false;
                clear_locked();
                wake_.notify_all();
            }
            return;
        }
        const uint32_t index = b - uint32_t(asset.first_frame);
        const bool same_movie = has_request_ && request_.id == asset.id && request_.language == asset.language;
        // The same movie going on keeps what the worker decoded ahead.
        if (!same_movie || index < requested_index_) {
            // Another movie or a step backwards starts afresh, file check included, since the
            // queue only runs forwards.
            request_ = asset;
            has_request_ = true;
            clear_locked();
        }
        requested_index_ = index;
        while (!queue_.empty() && queue_.front()->index < requested_index_) queue_.pop_front();
        // The thread starts with the first valid request and then serves all later ones.
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void MoviePlayer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!has_request_) return;
        has_request_ = false;
        clear_locked();
    }
    wake_.notify_all();
}

SharedFrame MoviePlayer::take_frame() {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a jump ahead the front may be missing or later than the index asked for; the host then
    // gets null instead of a wrong frame.
    if (!queue_.empty() && queue_.front()->index == requested_index_) return queue_.front();
    return nullptr;
}

void MoviePlayer::run() {
    uint64_t seen = std::numeric_limits<uint64_t>::max();  // never a generation
    bool failed = false;
    hd_decoder* handle = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    // Decoding goes on after the last queued frame, or restarts at the requested one when the
    // queue is empty: with 10 to 12 queued, the next is 13.
    const auto next_index = [this] { return queue_.empty() ? requested_index_ : queue_.back()->index + 1; };
    for (;;) {
        // Besides stopping and a changed request, the worker wakes to decode only while there is
        // room in the queue and the movie has frames left. A failure keeps it asleep until the
        // generation changes.
        wake_.wait(lock, [&] {
            return stop_ || generation_ != seen ||
                   (has_request_ && !failed && queue_.size() < kFramesAhead &&
                    int64_t(next_index()) < int64_t(request_.frames));
        });
        if (stop_) break;
        if (generation_ != seen) {
            const bool requested = has_request_;
            // Copied under the lock, as request_ may be replaced while the file is checked and
            // opened. Noting the generation before unlocking means such a change is seen on the
            // next round.
            const Asset asset = request_;
            seen = generation_;
            lock.unlock();
            table_->close_decoder(handle);
            handle = nullptr;
            failed = false;
            if (requested) {
                const std::filesystem::path path = pack_folder_ / hd_asset_file_name(asset);
                const hd_decoder_params params{asset.width, asset.height, asset.frames, asset.fps, asset.codec};
                // The digest of the whole file, here and never on the emulation thread.
                if (verify_hd_file(path, asset, true)) handle = table_->open_decoder(path.string().c_str(), &params);
                if (handle) {
                    std::fprintf(stderr, "vantorque: HD movie %u ready (%ux%u, %u frames at %u FPS)\n", asset.id,
                                 unsigned(asset.width), unsigned(asset.height), unsigned(asset.frames),
                                 unsigned(asset.fps));
                } else {
                    failed = true;
                    std::fprintf(stderr, "vantorque: HD movie %u unavailable, using the original\n", asset.id);
                }
            }
            lock.lock();
            continue;
        }
        const Asset asset = request_;
        const uint32_t next = next_index();
        lock.unlock();
        SharedFrame f = decode_frame(table_, handle, asset, next);
        lock.lock();
        // Comes before the failure test, so that a failed read for the old request cannot mark the
        // new one as failed.
        if (generation_ != seen) continue;  // the request changed meanwhile
        if (!f) {
            failed = true;
            std::fprintf(stderr, "vantorque: HD movie %u frame %u unavailable, using the original\n", asset.id, next);
        } else if (requested_index_ <= next) {
            queue_.push_back(std::move(f));
        }
    }
    lock.unlock();
    // The worker closes its own decoder, so the handle is never used by another thread.
    table_->close_decoder(handle);
}

}  // namespace vantorque::movies
