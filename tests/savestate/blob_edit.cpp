/*
 * Takes a save-state image apart into nine header words and a list of records, and puts it
 * together again, so that a test can change one part. The usual path is parse, find, payload, an
 * edit, set_payload, then build. Numbers are little-endian, and reads go through at(), so a short
 * image throws. The header is written back as it stands: a caller that adds or removes records
 * must also set header[7], the record count.
 */
#include "blob_edit.h"

#include <stdexcept>
#include <zlib.h>

namespace state_test {

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

Blob parse(const std::vector<uint8_t>& bytes) {
    Blob blob;
    for (int i = 0; i < 9; ++i) blob.header[i] = get32(bytes, 4 * i);
    size_t at = 36;
    for (uint32_t n = 0; n < blob.header[7]; ++n) {
        Record r;
        // Position of the record's 16-byte head, not of its data; build ignores it and lays the
        // records out afresh.
        r.offset = at;
        r.id = get32(bytes, at);
        r.encoding = get32(bytes, at + 4);
        const uint64_t len = get32(bytes, at + 8) | uint64_t(get32(bytes, at + 12)) << 32;
        at += 16;
        if (at + len > bytes.size()) throw std::runtime_error("record past the end");
        r.stored.assign(bytes.begin() + long(at), bytes.begin() + long(at + len));
        at += len;
        blob.records.push_back(std::move(r));
    }
    return blob;
}

std::vector<uint8_t> build(const Blob& blob) {
    std::vector<uint8_t> out(36);
    for (int i = 0; i < 9; ++i) put32(out, 4 * i, blob.header[i]);
    for (const Record& r : blob.records) {
        const size_t at = out.size();
        out.resize(at + 16);
        put32(out, at, r.id);
        put32(out, at + 4, r.encoding);
        put32(out, at + 8, uint32_t(r.stored.size()));
        put32(out, at + 12, 0);
        out.insert(out.end(), r.stored.begin(), r.stored.end());
    }
    return out;
}

std::vector<uint8_t> payload(const Record& r) {
    if (r.encoding == 0) return r.stored;
    // Encoded data starts with its unpacked size in four bytes, followed by the zlib stream.
    std::vector<uint8_t> raw(get32(r.stored, 0));
    uLongf n = raw.size();
    // n goes in as the room available and comes back as the bytes produced, so a stream shorter
    // than its stated size is refused too.
    if (uncompress(raw.data(), &n, r.stored.data() + 4, uLong(r.stored.size() - 4)) != Z_OK || n != raw.size())
        throw std::runtime_error("bad stream");
    return raw;
}

// The pointer leads into blob.records, so adding or removing records can invalidate it.
Record* find(Blob& blob, uint32_t id) {
    for (Record& r : blob.records)
        if (r.id == id) return &r;
    return nullptr;
}

// Stored plain, without a size prefix, so an edit needs no compression.
void set_payload(Record& r, const std::vector<uint8_t>& raw) {
    r.encoding = 0;
    r.stored = raw;
}

}  // namespace state_test
