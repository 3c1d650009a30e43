// A test-side reading of a blob into its header words and records, and the way back,
// for the cases that take a blob apart.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace state_test {

struct Record {
    uint32_t id = 0;
    uint32_t encoding = 0;
    std::vector<uint8_t> stored;  // as on disk: for encoding 1 the raw length and the stream
    size_t offset = 0;            // of its record header in the blob
};

struct Blob {
    uint32_t header[9] = {};
    std::vector<Record> records;
};

Blob parse(const std::vector<uint8_t>& bytes);
// The header's section count is taken as it is (set it to records.size() when wanted).
std::vector<uint8_t> build(const Blob& blob);
std::vector<uint8_t> payload(const Record& r);  // inflated when compressed
Record* find(Blob& blob, uint32_t id);
void set_payload(Record& r, const std::vector<uint8_t>& raw);  // stored raw
uint32_t get32(const std::vector<uint8_t>& b, size_t at);
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v);

}  // namespace state_test
