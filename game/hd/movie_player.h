// The HD movie decode worker: the host asks for one frame of one movie file each VBlank,
// the worker decodes up to four frames ahead on its own thread, and a frame is handed only
// when its index is the one asked for, so the host never waits and never shows another.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "launcher/shared/hd_asset.h"
#include "movie_decoder/hd_decoder_api.h"

namespace vantorque::movies {

// One decoded frame, shared by the worker, the queue and the host.
struct MovieFrame {
    uint32_t index = 0;           // within its movie file, from 0
    uint32_t width = 0;           // the asset's
    uint32_t height = 0;          // width x 3 / 4
    uint32_t top = 0;             // the first row of the picture
    uint32_t picture_height = 0;  // the asset's
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, black outside the picture rows
};
using SharedFrame = std::shared_ptr<const MovieFrame>;

inline constexpr size_t kFramesAhead = 4;

SharedFrame decode_frame(const hd_decoder_api* table, hd_decoder* handle, const Asset& asset, uint32_t index);

class MoviePlayer {
public:
    MoviePlayer(const hd_decoder_api* table, std::filesystem::path pack_folder);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // asset_frame counts from the asset's first frame.
    void request(const Asset& asset, uint32_t asset_frame);
    void stop();
    // The queued frame of the requested index, or none; it stays queued.
    SharedFrame take_frame();

    // For tests: how often the request changed.
    uint64_t generation() const;

private:
    void run();
    void clear_locked();

    const hd_decoder_api* table_;
    const std::filesystem::path pack_folder_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Asset request_;
    bool has_request_ = false;
    uint32_t requested_index_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
    std::deque<SharedFrame> queue_;
    std::thread worker_;
};

}  // namespace vantorque::movies
