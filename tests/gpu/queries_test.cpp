// The read-outs of the query table at their edges: VRAM pixels outside VRAM and the
// download log by index.
#include "gpu/gpu_queries.h"
#include "gpu_machine.h"

namespace gpu_test {
namespace {

TEST_F(GpuMachine, VramPixelsOutsideVramReadZero) {
    upload(1023, 511, 1, 1, {0x7FFF});
    upload(0, 0, 1, 1, {0x1234});
    EXPECT_EQ(gpu_vram_pixel(1023, 511), 0x7FFF);
    EXPECT_EQ(gpu_vram_pixel(0, 0), 0x1234);
    for (const auto& p : {std::pair{-1, 0}, {1024, 0}, {0, -1}, {0, 512}})
        EXPECT_EQ(gpu_vram_pixel(p.first, p.second), 0) << p.first << "," << p.second << " does not wrap";
}

TEST_F(GpuMachine, DownloadLogByIndexFromTheOldest) {
    download(8, 4, 2, 1);
    download(16, 2, 4, 2);
    const int n = gpu_download_log_count();
    ASSERT_GE(n, 2);
    GpuDownloadRecord r{};
    ASSERT_EQ(gpu_download_log_record(n - 1, &r), 1);
    EXPECT_EQ(r.x, 16);
    EXPECT_EQ(r.w, 4);
    ASSERT_EQ(gpu_download_log_record(n - 2, &r), 1);
    EXPECT_EQ(r.x, 8);
    EXPECT_EQ(gpu_download_log_record(n, &r), 0);
    EXPECT_EQ(gpu_download_log_record(-1, &r), 0);
    EXPECT_EQ(gpu_download_log_frame(n), 0u);
}

}  // namespace
}  // namespace gpu_test
