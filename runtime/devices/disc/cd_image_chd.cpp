/* CHD disc images: the track table from the CD track metadata, sectors through a
 * one-hunk cache, pregaps the file does not store generated as zeros. */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/disc/cd_image_chd_internal.h"

namespace {

// A track record carries one of these two tags; read_track_record asks for the first and turns to
// the second only when the first has no entry k.
constexpr uint32_t kTagCht2 = chd::make_tag('C', 'H', 'T', '2');
constexpr uint32_t kTagChtr = chd::make_tag('C', 'H', 'T', 'R');
constexpr size_t kMetadataText = 255;
constexpr int kLastTrack = 99;

// The order must match chd_track_type: type_code returns the index in this table, and that index
// is used as the enum value, so "AUDIO" at index 7 is CHD_AUDIO.
const char* const kTypeNames[] = {"MODE1",       "MODE1_RAW",      "MODE2",     "MODE2_FORM1",
                                  "MODE2_FORM2", "MODE2_FORM_MIX", "MODE2_RAW", "AUDIO"};

int32_t type_code(const char* name) {
    for (int32_t i = 0; i < int32_t(std::size(kTypeNames)); ++i)
        if (std::strcmp(name, kTypeNames[i]) == 0) return i;
    return -1;
}

// Only the two MODE1 types take the mode 1 offset; audio and every MODE2 type share the other one.
uint32_t user_offset_of(int32_t type) {
    return type == CHD_MODE1 || type == CHD_MODE1_RAW ? CD_MODE1_USER_OFFSET : CD_MODE2_USER_OFFSET;
}

// The 64-byte buffers match the %63s limits of the scans below, which leave room for the
// terminator. The zero defaults matter for a "CHTR" record: it sets no pregap, so its track gets
// neither a stored nor a generated one.
struct TrackRecord {
    int number = 0, frames = 0, pregap = 0, postgap = 0;
    char type[64] = {}, subtype[64] = {}, pregap_type[64] = {}, pregap_sub[64] = {};
};

/* The k-th track record, "CHT2" before "CHTR": 1 read, 0 none left, -1 unusable. */
int read_track_record(chd::File& file, uint32_t k, TrackRecord* t) {
    std::string text;
    chd::Error e = file.metadata(kTagCht2, k, kMetadataText, &text);
    // All eight fields must convert. A "CHT2" entry that does not parse gives -1 and does not fall
    // through to "CHTR".
    if (e == chd::Error::none)
        return std::sscanf(text.c_str(),
                           "TRACK:%d TYPE:%63s SUBTYPE:%63s FRAMES:%d PREGAP:%d PGTYPE:%63s PGSUB:%63s POSTGAP:%d",
                           &t->number, t->type, t->subtype, &t->frames, &t->pregap, t->pregap_type, t->pregap_sub,
                           &t->postgap) == 8
                   ? 1
                   : -1;
    if (e != chd::Error::metadata_not_found) return -1;
    e = file.metadata(kTagChtr, k, kMetadataText, &text);
    if (e == chd::Error::metadata_not_found) return 0;
    if (e != chd::Error::none) return -1;
    return std::sscanf(text.c_str(), "TRACK:%d TYPE:%63s SUBTYPE:%63s FRAMES:%d", &t->number, t->type, t->subtype,
                       &t->frames) == 4
               ? 1
               : -1;
}

/* Lays the tracks out: extents, the image's tracks and the frame count. */
bool lay_out_tracks(cd_image_chd* s, std::vector<cd_image_track>* tracks) {
    // Whole hunks are counted, so padding frames in the last hunk are part of this limit.
    const int64_t frames_in_file = int64_t(s->file->hunk_count()) * s->frames_per_hunk;
    // The two counters drift apart: lba also counts generated pregaps, while frame counts only
    // what the file holds, padding included.
    int64_t lba = 0, frame = 0;
    for (uint32_t k = 0; k < kLastTrack; ++k) {
        TrackRecord t;
        const int got = read_track_record(*s->file, k, &t);
        if (got < 0) return false;
        if (got == 0) break;
        const int32_t type = type_code(t.type);
        // Records must be numbered 1, 2, 3 and so on without a hole, because k both selects the
        // record and predicts its number.
        if (t.number != int(k) + 1 || t.frames <= 0 || type < 0) return false;
        // A pregap type starting with V means that the pregap's frames are in the file and already
        // counted in FRAMES. With FRAMES 1000 and PREGAP 150 the track is one extent of 1000, its
        // index 01 at 150. Without the V, 150 zero sectors come first, then all 1000 frames, and
        // index 01 is again at 150.
        const bool stored_pregap = t.pregap >= 1 && (t.pregap_type[0] == 'V' || t.pregap_type[0] == 'v');
        const int64_t stored = stored_pregap ? std::min(t.frames, t.pregap) : 0;
        const int64_t generated = !stored_pregap && t.pregap > 0 ? t.pregap : 0;
        // The frames must be in the file, and every LBA must fit.
        if (frame + t.frames > frames_in_file || lba + generated + t.frames > INT32_MAX) return false;
        if (generated > 0) s->extents.push_back({int32_t(lba), int32_t(generated), 0, type, 0});
        const int64_t data = lba + generated;
        s->extents.push_back({int32_t(data), t.frames, uint64_t(frame), type, 1});
        tracks->push_back({t.number, uint8_t(type == CHD_AUDIO), int32_t(data + stored), int32_t(lba)});
        lba = data + t.frames;
        // Each track's frames start at a multiple of 4 in the file: a track of 10 frames from
        // frame 0 puts the next one at frame 12, though its LBA goes on at 10.
        frame = (frame + t.frames + 3) / 4 * 4;
    }
    s->frame_count = int32_t(lba);
    return !tracks->empty();
}

const chd_extent* find_extent(const cd_image_chd* s, uint32_t lba) {
    const auto& ex = s->extents;
    // Finds the first extent that starts after lba and steps back one. With extents at 0 and 150,
    // LBA 149 finds the second and steps back to the first, while 150 stays in the second.
    auto it = std::upper_bound(ex.begin(), ex.end(), int64_t(lba),
                               [](int64_t v, const chd_extent& e) { return v < e.first_lba; });
    if (it == ex.begin()) return nullptr;
    --it;
    // Needed for an LBA past the last extent, where stepping back still lands on an extent.
    return int64_t(lba) < int64_t(it->first_lba) + it->count ? &*it : nullptr;
}

}  // namespace

bool cd_image_chd_open_source(cd_image* image, std::unique_ptr<chd::Source> source) {
    auto s = std::make_unique<cd_image_chd>();
    s->file = chd::File::open(std::move(source), nullptr);
    if (!s->file) return false;
    s->hunk_bytes = s->file->hunk_bytes();
    // Hunks must hold whole frames, so that no sector straddles two hunks: 19584 bytes are 8
    // frames of 2448.
    if (s->hunk_bytes == 0 || s->hunk_bytes % CHD_FRAME_BYTES != 0) return false;
    s->frames_per_hunk = int32_t(s->hunk_bytes / CHD_FRAME_BYTES);
    std::vector<cd_image_track> tracks;
    if (!lay_out_tracks(s.get(), &tracks)) return false;
    s->hunk.resize(s->hunk_bytes);
    // The image is changed only from here on, so a failed open leaves its tracks and any earlier
    // CHD state as they were.
    image->tracks = std::move(tracks);
    // Ownership passes to the image; cd_image_chd_free deletes the state later.
    cd_image_set_chd(image, s.release());
    return true;
}

extern "C" {

bool cd_image_chd_open(cd_image* image, const char* path) {
    if (!image || !path) return false;
    return cd_image_chd_open_source(image, chd::file_source(path));
}

void cd_image_set_chd(cd_image* image, cd_image_chd* chd) {
    // The comparison keeps a state that is installed a second time from being freed while still in
    // use.
    if (image->chd && image->chd != chd) cd_image_chd_free(image->chd);
    image->chd = chd;
}

void cd_image_chd_free(cd_image_chd* chd) { delete chd; }

uint32_t cd_image_chd_frame_count(const cd_image_chd* chd) { return chd ? uint32_t(chd->frame_count) : 0; }

bool cd_image_chd_read_raw(cd_image_chd* chd, uint32_t lba, uint8_t* buffer, int32_t* track_type) {
    if (!chd || !buffer) return false;
    const chd_extent* e = find_extent(chd, lba);
    if (!e) return false;
    // Set before the hunk is read, so the type may be filled in even when the call then returns
    // false.
    if (track_type) *track_type = e->type;
    // Generated pregaps must leave here: their frame_offset is 0 and would lead to the file's
    // first frames.
    if (!e->stored) {
        std::memset(buffer, 0, CD_RAW_SECTOR_BYTES);
        return true;
    }
    // For an extent at LBA 150 with frame_offset 0 and 8 frames per hunk, LBA 161 is frame 11,
    // which is hunk 1, slot 3.
    const uint64_t frame = e->frame_offset + (lba - uint32_t(e->first_lba));
    const uint64_t hunk = frame / uint64_t(chd->frames_per_hunk);
    const size_t slot = size_t(frame % uint64_t(chd->frames_per_hunk));
    if (hunk > UINT32_MAX || chd->hunk.size() < slot * CHD_FRAME_BYTES + CD_RAW_SECTOR_BYTES) return false;
    if (hunk != chd->cached_hunk) {
        ++chd->hunk_reads;
        if (chd->file->read_hunk(uint32_t(hunk), chd->hunk.data()) != chd::Error::none) {
            // A failed read may have overwritten part of the buffer, so the hunk cached before
            // must not be served again.
            chd->cached_hunk = CHD_NO_HUNK;
            return false;
        }
        chd->cached_hunk = uint32_t(hunk);
    }
    std::memcpy(buffer, chd->hunk.data() + slot * CHD_FRAME_BYTES, CD_RAW_SECTOR_BYTES);
    // CD audio is stored big-endian; the disc delivers it as a BIN file holds it.
    if (e->type == CHD_AUDIO)
        for (size_t i = 0; i < CD_RAW_SECTOR_BYTES; i += 2) std::swap(buffer[i], buffer[i + 1]);
    return true;
}

bool cd_image_chd_read_user(cd_image_chd* chd, uint32_t lba, uint8_t* buffer) {
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    int32_t type = 0;
    // Goes through the raw read for its checks, the cache and the track type; the type then picks
    // where the user data starts in the sector.
    if (!buffer || !cd_image_chd_read_raw(chd, lba, raw, &type)) return false;
    std::memcpy(buffer, raw + user_offset_of(type), CD_USER_SECTOR_BYTES);
    return true;
}

uint32_t cd_image_chd_user_offset(const cd_image_chd* chd, uint32_t lba) {
    const chd_extent* e = chd ? find_extent(chd, lba) : nullptr;
    return e ? user_offset_of(e->type) : CD_MODE2_USER_OFFSET;
}

}  // extern "C"
