// What the capture store's files share: the process-wide store record, the snapshot
// text and the compaction of a snapshot into an addendum line.
#ifndef MORVELANT_OVERLAYS_CAPTURE_INTERNAL_H
#define MORVELANT_OVERLAYS_CAPTURE_INTERNAL_H
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct capture_store_record {
    std::string path = "overlay_captures.json";
    std::mutex lock;
    uint64_t latest_sequence = 0;
    std::atomic<uint32_t> sequence{0};
    bool durable = false;
    std::string immutable_dir, game = "UNKNOWN", session, addendum_path;
    uint32_t addendum_sequence = 0;
    uint64_t last_appended = 0;
    bool appended = false;
};
capture_store_record& capture_store();

// The evidence a snapshot reads; RAM is page_words * 32 pages of 4 KiB.
struct capture_evidence {
    uint32_t page_words;
    const uint32_t* pages;
    const uint32_t* dispatch;
    const uint32_t* const* segments;
    const uint32_t* executed;
    const uint8_t* ram;
};
// The whole snapshot file; `floor` is the overlay region floor (a physical address).
std::string capture_snapshot_text(const capture_evidence& e, uint32_t floor);

// The JSON text without the white space outside strings; false when the text ends
// inside a string.
bool capture_compact_json(const uint8_t* data, size_t size, std::string& out);

// "0" .. "F" digits of the digest, 16 of them.
std::string capture_digest_text(uint64_t digest);
// Copies a file through the temporary name onto the target (64 KiB blocks, committed).
bool capture_copy_file(const std::string& from, const std::string& to, const std::string& temp);
// 1 when both files hold the same bytes.
bool capture_files_equal(const std::string& a, const std::string& b);
// The addendum of one new history entry under the store lock.
void capture_append_history(const std::string& history_file, const char* reason, uint64_t digest);

#endif
