// What the downloader's tests share: packs of known bytes and their manifests, a store in a
// folder of its own, replies of the scripted server, a clock the test moves, and the wait
// for a job to end.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/hd/hd_seams.h"
#include "launcher/hd/movie_downloads.h"
#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"
#include "loopback_http_server.h"
#include "manifest_text.h"
#include "temp_dir.h"

namespace vt_test {

namespace movies = vantorque::movies;

// A pack's files and the manifest naming their sizes and digests.
struct TestPack {
    std::vector<std::string> files;
    movies::Manifest manifest;
    const std::string& text() const { return manifest.text; }
    std::string name(size_t i) const { return movies::hd_asset_file_name(manifest.assets[i]); }
};

inline TestPack test_pack(std::vector<std::string> files, const std::string& version = "1.0.0",
                          const std::string& padding = "") {
    std::vector<AssetKeys> assets;
    for (size_t i = 0; i < files.size(); ++i) {
        AssetKeys a = movie_keys(int(i));
        a["bytes"] = std::to_string(files[i].size());
        a["sha256"] = "\"" + movies::sha256_hex(movies::sha256_of_buffer(files[i].data(), files[i].size())) + "\"";
        assets.push_back(a);
    }
    const std::string text = manifest_text(assets, "schema = 1\nversion = \"" + version + "\"\n" + padding);
    return {std::move(files), movies::parse_hd_pack_manifest(text)};
}

// Two movies whose bytes start with the seed.
inline TestPack seeded_pack(char seed, const std::string& version = "1.0.0") {
    return test_pack({std::string(3000, seed), std::string(1, seed) + std::string(1777, 'm')}, version);
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A data folder with the store "hd-movies" in it.
struct DataFolder {
    TempDir dir;
    std::filesystem::path data = dir.path();
    std::filesystem::path store = data / "hd-movies";
    std::filesystem::path staging(const movies::Manifest& m) const { return store / movies::kHdDownloadsFolder / m.id; }

    // The pack published and made active the way a download ends.
    void install(const TestPack& pack) const {
        const auto folder = staging(pack.manifest);
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < pack.files.size(); ++i) write_bytes(folder / pack.name(i), pack.files[i]);
        ASSERT_TRUE(movies::install_hd_pack(store, folder, pack.manifest, nullptr));
    }
    std::filesystem::path installed_folder() const {
        return store / movies::kHdPacksFolder / movies::read_active_hd_pack(store);
    }
};

inline HttpReply ok_reply(const std::string& body, const std::string& etag = "\"v1\"") {
    return http_reply(200, etag.empty() ? std::vector<std::string>{} : std::vector<std::string>{"ETag: " + etag}, body);
}

// The head and the first bytes of a whole answer, then silence with the connection open.
inline HttpReply stalled_reply(const std::string& body, size_t sent, const std::string& etag = "\"v1\"") {
    std::string head = "HTTP/1.1 200 OK\r\nETag: " + etag + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    HttpReply reply;
    reply.pieces.push_back({0, head + body.substr(0, sent)});
    reply.silent_after = true;
    return reply;
}

inline HttpReply partial_reply(const std::string& body, uint64_t from, const std::string& etag = "\"v1\"") {
    return http_reply(206,
                      {"ETag: " + etag, "Content-Range: bytes " + std::to_string(from) + "-" +
                                            std::to_string(body.size() - 1) + "/" + std::to_string(body.size())},
                      body.substr(from));
}

inline bool has_line(const std::string& head, const std::string& line) {
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}
inline bool asks_for(const std::string& head, const std::string& path) {
    return head.rfind("GET " + path + " ", 0) == 0;
}

// Polls until the test holds, at most 20 s of real time.
template <typename F>
bool eventually(F&& holds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline movies::MovieDownloads::Status finished(const movies::MovieDownloads& d) {
    EXPECT_TRUE(eventually([&] { return !d.status().job_running(); })) << "the job did not end";
    return d.status();
}

// The clock the downloader reads while the test lives; moved by hand, or on its own at
// each look.
class FakeClock {
public:
    explicit FakeClock(int64_t step_ns = 0) {
        now_ = 1000000000000;
        step_ = step_ns;
        movies::set_hd_clock(&FakeClock::read);
    }
    ~FakeClock() { movies::set_hd_clock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void advance_ms(int64_t ms) { now_ += ms * 1000000; }
    int64_t now() const { return now_.load(); }

private:
    static int64_t read() { return now_.fetch_add(step_.load()) + step_.load(); }
    static inline std::atomic<int64_t> now_{0};
    static inline std::atomic<int64_t> step_{0};
};

// The free space the download job sees while the test lives.
class FakeFreeSpace {
public:
    explicit FakeFreeSpace(uint64_t bytes) {
        bytes_ = bytes;
        movies::set_hd_free_space([](const std::filesystem::path&) { return bytes_.load(); });
    }
    ~FakeFreeSpace() { movies::set_hd_free_space(nullptr); }
    FakeFreeSpace(const FakeFreeSpace&) = delete;
    FakeFreeSpace& operator=(const FakeFreeSpace&) = delete;

private:
    static inline std::atomic<uint64_t> bytes_{0};
};

}  // namespace vt_test
