// The manifest reader. Record lines (F, P, R, S) must be well formed or the whole
// manifest is refused; every other line is a comment, but no line may be longer than a
// compile script writes, nor carry bytes outside 7-bit text.
#include "overlays/overlay_manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLow = 0x1FFFFFFFu, kRam = 0x800000u;
constexpr char kProvenance[] = "# morvelant overlay provenance ";
constexpr char kDigest[] = "# morvelant shard sha256 ";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The fields after a record letter: hexadecimal numbers of 1 to max_digits digits.
bool fields(const char* p, const char* end, int want, int max_digits, uint64_t* out) {
    for (int i = 0; i < want; ++i) {
        if (p == end || !blank(*p)) return false;
        while (p != end && blank(*p)) ++p;
        uint64_t v = 0;
        int n = 0;
        for (int d; p != end && (d = hex_digit(*p)) >= 0; ++p, ++n) v = v << 4 | uint64_t(d);
        if (n == 0 || n > max_digits) return false;
        out[i] = v;
    }
    while (p != end && blank(*p)) ++p;
    return p == end;
}

bool digest_line(const char* p, const char* end, uint8_t out[32]) {
    const size_t skip = sizeof kDigest - 1;
    if (size_t(end - p) < skip + 64 || std::memcmp(p, kDigest, skip) != 0) return false;
    p += skip;
    for (int i = 0; i < 32; ++i) {
        const int a = hex_digit(p[2 * i]), b = hex_digit(p[2 * i + 1]);
        if (a < 0 || b < 0) return false;
        out[i] = uint8_t(a << 4 | b);
    }
    for (p += 64; p != end; ++p)
        if (!blank(*p)) return false;
    return true;
}

bool in_ranges(const OverlayManifestRecord& r, uint32_t pc) {
    for (uint32_t i = 0; i < r.count; ++i) {
        const uint32_t s = r.start[i] & kLow;
        if (pc >= s && pc - s < r.length[i]) return true;
    }
    return false;
}

struct Reader {
    std::vector<OverlayManifestRecord> records;
    overlay_manifest m{};
    bool segment_seen = false, pair_seen = false, provenance_seen = false;

    bool line(const char* p, const char* end) {
        const size_t n = size_t(end - p);
        const void* cr = std::memchr(p, '\r', n);
        if (n > 159 || size_t((cr ? static_cast<const char*>(cr) : end) - p) > 128) return false;
        for (const char* c = p; c != end; ++c)
            if (*c == 0 || static_cast<unsigned char>(*c) >= 0x80) return false;
        const size_t plen = sizeof kProvenance - 1;
        if (n >= plen && std::memcmp(p, kProvenance, plen) == 0) {
            const size_t len = n && p[n - 1] == '\r' ? n - 1 : n;
            int kind = -1;
            if (len == 40 && std::memcmp(p + 31, "hosted-v1", 9) == 0) kind = 1;
            else if (len == 40 && std::memcmp(p + 31, "orphan-v1", 9) == 0) kind = 2;
            m.provenance = provenance_seen ? -1 : kind;
            provenance_seen = true;
            return true;
        }
        if (digest_line(p, end, m.sha256)) m.has_sha256 = 1;
        while (p != end && blank(*p)) ++p;
        if (p == end || !std::strchr("FPRS", *p) || (p + 1 != end && !blank(p[1]))) return true;
        const char kind = *p++;
        uint64_t v[2] = {};
        switch (kind) {
        case 'S':
            if (!fields(p, end, 1, 8, v) || segment_seen || !records.empty()) return false;
            if (v[0] != 0 && v[0] != 0x80000000u && v[0] != 0xA0000000u) return false;
            segment_seen = true;
            m.segment = uint32_t(v[0]);
            return true;
        case 'P':
            if (!fields(p, end, 1, 16, v) || pair_seen) return false;
            pair_seen = true;
            m.has_pair_id = 1;
            m.pair_id = v[0];
            return true;
        case 'F': {
            if (!fields(p, end, 2, 8, v)) return false;
            if ((uint32_t(v[0]) >> 29) != (m.segment >> 29)) return false;
            OverlayManifestRecord r{};
            r.entry = uint32_t(v[0]);
            r.crc = uint32_t(v[1]);
            r.from_manifest = 1;
            records.push_back(r);
            return true;
        }
        default: {  // 'R'
            if (!fields(p, end, 2, 8, v)) return false;
            if (records.empty()) return true;
            OverlayManifestRecord& r = records.back();
            if (r.count == OVERLAY_MAX_RANGES || v[1] == 0) return false;
            r.start[r.count] = uint32_t(v[0]);
            r.length[r.count++] = uint32_t(v[1]);
            return true;
        }
        }
    }

    bool finish() {
        if (records.empty() || !overlay_record_rules_ok(&records.back())) return false;
        for (size_t i = 0; i < records.size(); ++i) {
            const OverlayManifestRecord& r = records[i];
            if (r.count == 0) return false;
            for (uint32_t k = 0; k < r.count; ++k) {
                const uint32_t s = r.start[k] & kLow;
                if (s > kRam - 1 || uint64_t(s) + r.length[k] > kRam) return false;
            }
            if (!in_ranges(r, r.entry & kLow)) return false;
            for (size_t j = 0; j < i; ++j)
                if ((records[j].entry & kLow) == (r.entry & kLow)) return false;
        }
        return true;
    }
};

}  // namespace

extern "C" {

int overlay_record_rules_ok(const OverlayManifestRecord* r) {
    if (!r || !r->from_manifest || r->count < 1 || r->count > OVERLAY_MAX_RANGES) return 0;
    const uint32_t pc = r->entry;
    if ((pc & 3) || (pc & kLow) >= kRam || pc >= 0xC0000000u) return 0;
    bool inside = false;
    for (uint32_t i = 0; i < r->count; ++i) {
        const uint32_t s = r->start[i], n = r->length[i];
        if (s < 0x80000000u || s > 0x807FFFFFu || (s & 3) || (n & 3) || n < 4) return 0;
        if (uint64_t(s & kLow) + n > kRam) return 0;
        for (uint32_t j = 0; j < i; ++j) {
            const uint32_t t = r->start[j] & kLow;
            if ((s & kLow) < t + r->length[j] && t < (s & kLow) + n) return 0;
        }
        if ((pc & kLow) >= (s & kLow) && (pc & kLow) <= (s & kLow) + n - 4) inside = true;
    }
    return inside;
}

int overlay_parse_manifest(const char* text, size_t size, overlay_manifest* out) {
    Reader reader;
    reader.m.segment = 0x80000000u;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', size_t(end - p));
        const char* stop = nl ? static_cast<const char*>(nl) : end;
        if (!reader.line(p, stop)) return 0;
        p = nl ? stop + 1 : end;
    }
    if (!reader.finish()) return 0;
    *out = reader.m;
    out->count = int(reader.records.size());
    size_t room = 1024;
    while (room < reader.records.size()) room *= 2;
    out->records = static_cast<OverlayManifestRecord*>(std::malloc(room * sizeof(OverlayManifestRecord)));
    if (!out->records) return 0;
    std::memcpy(out->records, reader.records.data(), reader.records.size() * sizeof(OverlayManifestRecord));
    return 1;
}

int overlay_read_manifest_file(const char* path, overlay_manifest* out) {
    const int fd = path ? open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0) return 0;
    std::string text;
    char block[4096];
    ssize_t n;
    // A manifest names at most a few thousand functions: a huge file is not one.
    while ((n = read(fd, block, sizeof block)) > 0 && text.size() < (64u << 20)) text.append(block, size_t(n));
    close(fd);
    if (n < 0) return 0;
    return overlay_parse_manifest(text.data(), text.size(), out);
}

OverlayManifestRecord* overlay_read_manifest(const char* path, int* count, uint64_t* pair_id, int* has_pair_id,
                                             int* provenance, uint32_t* segment) {
    overlay_manifest m{};
    if (!overlay_read_manifest_file(path, &m)) return nullptr;
    if (count) *count = m.count;
    if (pair_id) *pair_id = m.pair_id;
    if (has_pair_id) *has_pair_id = m.has_pair_id;
    if (provenance) *provenance = m.provenance;
    if (segment) *segment = m.segment;
    return m.records;
}

}  // extern "C"
