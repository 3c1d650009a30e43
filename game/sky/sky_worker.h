/* The sky extension worker: the captured panorama's band grown upwards into rows the game
 * never drew, off the guest thread. One job waits and one result waits, each replacing an
 * older one; the thread starts with the first job and is joined when the program ends. */
#ifndef VANTORQUE_GAME_SKY_WORKER_H
#define VANTORQUE_GAME_SKY_WORKER_H
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace vantorque::sky {

struct SkyJob {
    uint64_t identity = 0;  // never 0
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height palette indices, row-major
    uint64_t pixel_hash = 0;
    uint16_t palette[256] = {};  // 15-bit VRAM colours
    int32_t rows_above = 0;
};

/* Height 0: empty. */
struct SkyResult {
    uint64_t identity = 0;
    int32_t width = 0, height = 0, band_row = 0;
    std::vector<uint8_t> pixels;
};

class SkyWorker {
  public:
    ~SkyWorker();
    void submit(SkyJob job);
    std::optional<SkyResult> take();

  private:
    void run(std::stop_token stop);
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<SkyJob> pending_;
    std::optional<SkyResult> finished_;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

/* The program's one worker. */
void submit_job(SkyJob job);
std::optional<SkyResult> take_result();

/* A stored extension of one of the game's skies, found by its pixel hash. */
struct StoredSky {
    uint64_t pixel_hash;
    int32_t height, band_row;
    const uint8_t* pixels;  // 1280 x height; null while the game's data is not here
};
/* The game's eight. */
std::span<const StoredSky> stored_skies();
/* The table's result for the job's pixels when it has enough rows above its band. */
std::optional<SkyResult> stored_result(const SkyJob& job, std::span<const StoredSky> table = stored_skies());
/* The uniform rows patches are cut from, and the patch sizes they allow. */
struct SkyBand {
    int32_t row, height, patch, overlap, step;
};
/* Needs 60 rows. */
SkyBand sky_band(const SkyJob& job);
/* The band's colours change far more downwards than across: it is grown as one block. */
bool gradient_band(const SkyJob& job, const SkyBand& band);
/* A pure function of the job; empty under 256 x 60 or without rows to add. */
SkyResult synthesize(const SkyJob& job);
/* One column per row, moving at most one column a row; closed: the path ends within one
 * column of where it starts. */
std::vector<int> min_seam(const std::vector<int64_t>& costs, int rows, int columns, bool closed);

}  // namespace vantorque::sky

#endif
